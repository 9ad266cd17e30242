// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TimeZone.h"
#include "WallTime.h"

#include <cstdint>
#include <optional>
#include <vector>

// When a wall-clock start time falls in `zone`: the first instant (seconds since the epoch) at
// which the wall clock shows that time or a later one. So an ordinary time is its one instant; a
// time that a change to summer time skips falls at the change, as the clock passes it; a time
// that a change back shows twice falls at its first occurrence, unless it is placed (at the
// instant `placedAt`) after the clock went back and before it shows that time again: a time still
// ahead on the wall clock falls when the wall clock shows it. Pure.
std::int64_t StartInstant(const WallTime& start, const TimeZone& zone, std::int64_t placedAt);

struct Deadline {
    // Registrations whose start instant is at or before now: earliest first, then by handle.
    std::vector<std::uint32_t> due;
    // The earliest start instant after now; none when nothing waits.
    std::optional<std::int64_t> next;
};
