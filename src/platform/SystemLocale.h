// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>

// The locale whose date pictures and names the program shows: the system's. Tests pin another one
// for a while, so that what they expect does not depend on the machine's settings.
class SystemLocale {
public:
    static QLocale Get();
    static void Pin(const QLocale& locale);
    static void Unpin();
};
