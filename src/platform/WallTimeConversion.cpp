// SPDX-License-Identifier: GPL-3.0-or-later
#include "WallTimeConversion.h"

// Copies the six fields from year to second one to one, applying no time zone; ToWallTime checks
// validity before reading them.
DateTime FromWallTime(const WallTime& time) {
    return DateTime::FromFields(time.year, time.month, time.day, time.hour, time.minute,
                                time.second);
}

WallTime ToWallTime(const DateTime& time) {
    if (!time.IsValid())
        return {};
    return {time.Year(), time.Month(), time.Day(), time.Hour(), time.Minute(), time.Second()};
}
