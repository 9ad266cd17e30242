// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The program's own icon: its windows, the About box and the desktop entry show it.
class AppIcon {
public:
    static QIcon Get();
};
