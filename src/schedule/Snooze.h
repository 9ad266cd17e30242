// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"

// The snooze choices of the reminder, by list index: 1, 5, 10, 30 minutes, 1 hour, 1 day.
// Any other index, negative ones included, snoozes for 5 minutes.
class Snooze {
public:
    explicit Snooze(int index);

    DateTime After(const DateTime& moment) const;
    // When a snoozed alarm rings: its time of day as it last rang, plus the span, while that
    // still lies ahead of `now`; else `now` plus the span, so a late press never loses the ring
    // to the next day, month or year.
    DateTime Moment(const DateTime& timeOfDay, const DateTime& now) const;

private:
    int days = 0;
    int hours = 0;
    int minutes = 5;
};
