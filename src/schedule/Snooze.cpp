// SPDX-License-Identifier: GPL-3.0-or-later
#include "Snooze.h"

// Index 1 falls to the default and keeps the initial 5 minutes; the hour and day cases clear them.
Snooze::Snooze(int index) {
    switch (index) {
    case 0:
        minutes = 1;
        break;
    case 2:
        minutes = 10;
        break;
    case 3:
        minutes = 30;
        break;
    case 4:
        minutes = 0;
        hours = 1;
        break;
    case 5:
        minutes = 0;
        days = 1;
        break;
    default:
        break;
    }
}

DateTime Snooze::After(const DateTime& moment) const {
    return moment.AddSpan(days, hours, minutes, 0);
}

DateTime Snooze::Moment(const DateTime& timeOfDay, const DateTime& now) const {
    DateTime rang = DateTime::FromFields(now.Year(), now.Month(), now.Day(), timeOfDay.Hour(),
                                         timeOfDay.Minute(), timeOfDay.Second());
    // Rang at 23:59, answered at 00:02: today's 23:59 is ahead, so yesterday's counts, and 5
    // minutes give 00:04.
    if (rang > now) // it rang before midnight
        rang = rang.AddSpan(-1, 0, 0, 0);
    const DateTime snoozed = After(rang);
    // Rang at 08:00, answered at 08:07: 08:05 has passed, so 08:12.
    return snoozed > now ? snoozed : After(now);
}
