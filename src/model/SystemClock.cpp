// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemClock.h"

// Converts the system's current local time to a DateTime, dropping fractions of a second.
DateTime SystemClock::Now() const {
    return DateTime::FromQDateTime(QDateTime::currentDateTime());
}

const SystemClock& SystemClock::Instance() {
    static const SystemClock clock;
    return clock;
}
