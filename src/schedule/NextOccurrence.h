// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Alarm.h"

// The next moment, at or after `now`, at which the alarm is due: every day when `day` is 0,
// monthly on day `day`, yearly on `day`.`month`. A moment equal to `now` to the second is due now.
// A day that a month or year lacks (31 April, 29 February in 2027) moves on to the next month or
// year that has it. Invalid when the day and month never give a date (day above 31, month above
// 12, 30 February).
DateTime NextOccurrence(const Alarm& alarm, const DateTime& now);
