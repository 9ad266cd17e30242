// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeZoneGuard.h"

#include <ctime>

// Sets TZ and restores it at the end, unsetting it if it was unset; tzset applies each change.
TimeZoneGuard::TimeZoneGuard(const char* zone)
    : hadZone(qEnvironmentVariableIsSet("TZ")), previous(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
}

TimeZoneGuard::~TimeZoneGuard() {
    if (hadZone)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
}
