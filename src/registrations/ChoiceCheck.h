// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Registration.h"
#include "TimeZone.h"

#include <cstdint>
#include <string>

// The bounds a kept choice must lie in to be applied: a snooze rings at a real date and time, not
// before the occurrence it snoozes and no further ahead than an alarm's next occurrence can lie
// after a snooze. A choice out of them would leave a ring that never fires; it is refused instead
// and its ring is missed, so that it rings again.
class ChoiceCheck {
public:
    // A yearly alarm's next occurrence lies up to a year of 366 days ahead, and the longest
    // snooze adds a day.
    static constexpr std::int64_t LongestReach = 367 * 24 * 3600;

    // Why the ring's choice cannot be applied at `now` (seconds since the epoch) in `zone`; empty
    // when it can, or when the ring holds none. The reach counts from now, or from the
    // occurrence where that lies ahead. Pure.
    static std::string Problem(const Registration& ring, const TimeZone& zone, std::int64_t now);
    // The ring as missed for that reason, with no choice and no taker: the next process rings it.
    static Registration Refused(Registration ring, const std::string& why);
};
