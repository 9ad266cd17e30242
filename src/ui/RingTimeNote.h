// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class DateTime;

// The lines by which a reminder tells its alarm's time of day and, once its sound has stopped,
// when it rang and how long ago, by the wall clock.
class RingTimeNote {
public:
    static QString TimeOfDay(const DateTime& alarm);
    // rang: when the reminder began to ring; a now before it (the clock set back) reads as just
    // now.
    static QString Rang(const DateTime& rang, const DateTime& now);
};
