// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// A time zone's rules, as far as start times need them.
class TimeZone {
public:
    virtual ~TimeZone() = default;

    // Seconds east of UTC in force at `instant` (seconds since the epoch).
    virtual long OffsetAt(std::int64_t instant) const = 0;
};
