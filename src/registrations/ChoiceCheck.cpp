// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChoiceCheck.h"

#include <algorithm>

// Judges whether a ring's kept choice can be applied, and turns a ring whose choice cannot into a
// missed one. Problem returns at the first test that fails, and checks that the moment is real
// before comparing its seconds.
std::string ChoiceCheck::Problem(const Registration& ring, const TimeZone& zone, std::int64_t now) {
    if (!ring.choice)
        return {};
    const Registration::Choice& choice = *ring.choice;
    if (choice.alarm == 0)
        return "it names alarm 0";
    if (!choice.snooze)
        return {};
    const std::string moment = "the snooze's moment " + choice.moment.ToText();
    if (!choice.moment.IsValid())
        return moment + " is not a real date and time";
    if (choice.moment.NaiveSeconds() < ring.trigger.start.NaiveSeconds())
        return moment + " lies before the occurrence it snoozes (" + ring.trigger.start.ToText() +
               ")";
    const std::int64_t wallNow = now + zone.OffsetAt(now);
    // An occurrence at 08:00 with the wall clock at 10:00 allows moments up to 12:00 the next day,
    // 26 hours on, that second included. With the clock back at 07:30 the count starts at 08:00
    // instead.
    const std::int64_t from = std::max(wallNow, ring.trigger.start.NaiveSeconds());
    if (choice.moment.NaiveSeconds() > from + LongestReach)
        return moment + " lies further ahead than the longest snooze, a day";
    return {};
}

Registration ChoiceCheck::Refused(Registration ring, const std::string& why) {
    ring.choice.reset();
    ring.taken.reset();
    ring.answered = false;
    ring.missed = "its kept choice was refused: " + why;
    return ring;
}
