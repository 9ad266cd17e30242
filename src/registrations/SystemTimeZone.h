// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TimeZone.h"

#include <string>

// The process's local time zone: TZ when set, else /etc/localtime.
class SystemTimeZone : public TimeZone {
public:
    long OffsetAt(std::int64_t instant) const override;

    // Reads the zone's rules again, after its file changed.
    static void Reload();
    // The file that holds the zone's rules, empty when TZ gives the rules itself or names no
    // file: TZ's file (":/path", "/path" or a zone name under $TZDIR or /usr/share/zoneinfo),
    // /etc/localtime when TZ is not set.
    static std::string RulesFile();
};
