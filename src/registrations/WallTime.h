// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A local wall-clock time to the second, as a registration's start time is kept: no time zone.
struct WallTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // A real calendar date in the years 1-9999 and a time from 00:00:00 to 23:59:59.
    bool IsValid() const;
    // "YYYY-MM-DD HH:MM:SS"
    std::string ToText() const;
    // The inverse of ToText; nullopt for any other text or an invalid time.
    static std::optional<WallTime> FromText(const std::string& text);
    // Seconds since 1970-01-01 00:00:00 counted as if the wall clock showed UTC.
    std::int64_t NaiveSeconds() const;
    static WallTime FromNaiveSeconds(std::int64_t seconds);

    bool operator==(const WallTime& other) const;
    bool operator!=(const WallTime& other) const { return !(*this == other); }
};
