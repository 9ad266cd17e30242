// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// How the program names itself to the desktop's services: the sound server, the notification
// server, the power and screen saver services.
class DesktopIdentity {
public:
    static QString AppName(); // "Tindrel"
    // The desktop entry's id, which is also its icon's name; "tindrel" when none is set.
    static QString DesktopId();
};
