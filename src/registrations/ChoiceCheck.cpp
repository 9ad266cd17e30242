// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChoiceCheck.h"

#include "NextDeadline.h"

#include <algorithm>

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
    // From the occurrence where that is later: the clock may have gone back since it rang.
    const std::int64_t from = std::max(now, StartInstant(ring.trigger.start, zone, now));
    if (StartInstant(choice.moment, zone, now) > from + LongestReach)
        return moment + " lies more than 367 days ahead";
    return {};
}

Registration ChoiceCheck::Refused(Registration ring, const std::string& why) {
    ring.choice.reset();
    ring.taken.reset();
    ring.answered = false;
    ring.missed = "its kept choice was refused: " + why;
    return ring;
}
