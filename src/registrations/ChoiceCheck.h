// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Registration.h"
#include "TimeZone.h"

#include <cstdint>
#include <string>

// The bounds a kept choice must lie in to be applied: a snooze rings at a real date and time, not
// before the occurrence it snoozes and at most the longest snooze after it was chosen (a late
// press snoozes from the press, never to the next day, month or year). A choice out of them would
// leave a ring that never fires; it is refused instead and its ring is missed, so that it rings
// again.
class ChoiceCheck {
public:
    // The longest snooze, a day, in seconds of the wall clock (the span is added to its fields),
    // and the most a zone's wall clock goes back at once, should it have since the press.
    static constexpr std::int64_t LongestReach = (24 + 2) * 3600;

    // Why the ring's choice cannot be applied at `now` (seconds since the epoch) in `zone`; empty
    // when it can, or when the ring holds none. The reach counts from the wall clock's now, or
    // from the occurrence where that lies ahead (the clock went back since it rang). Pure.
    static std::string Problem(const Registration& ring, const TimeZone& zone, std::int64_t now);
    // The ring as missed for that reason, with no choice and no taker: the next process rings it.
    static Registration Refused(Registration ring, const std::string& why);
};
