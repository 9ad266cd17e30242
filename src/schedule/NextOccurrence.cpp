// SPDX-License-Identifier: GPL-3.0-or-later
#include "NextOccurrence.h"

namespace {
// Enough to reach the next 29 February from any year, the Gregorian century rule included.
constexpr int MaxYearsAhead = 9;
// Every day 1-31 exists in at least one of any two consecutive months.
constexpr int MaxMonthsAhead = 3;

DateTime At(int year, int month, int day, const DateTime& timeOfDay) {
    return DateTime::FromFields(year, month, day, timeOfDay.Hour(), timeOfDay.Minute(),
                                timeOfDay.Second());
}

bool IsPossibleDate(int month, int day) {
    // 2000 is a leap year, so 29 February passes while 30 February and 31 April do not.
    return QDate(2000, month, day).isValid();
}

DateTime NextDaily(const Alarm& alarm, const DateTime& now) {
    const DateTime candidate = At(now.Year(), now.Month(), now.Day(), alarm.time);
    // Only a time already past moves to tomorrow; one equal to `now` stays today.
    return candidate < now ? candidate.AddSpan(1, 0, 0, 0) : candidate;
}

DateTime NextMonthly(const Alarm& alarm, const DateTime& now) {
    for (int ahead = 0; ahead < MaxMonthsAhead; ++ahead) {
        // Months count from 0 so that division carries the year: November with `ahead` 2 gives 10
        // + 2 = 12, January of the next year.
        const int months = now.Month() - 1 + ahead;
        const DateTime candidate =
            At(now.Year() + months / 12, months % 12 + 1, alarm.day, alarm.time);
        if (candidate.IsValid() && candidate >= now)
            return candidate;
    }
    return DateTime::Invalid();
}

DateTime NextYearly(const Alarm& alarm, const DateTime& now) {
    // The longest wait uses the last step: from March 2096, 2100 has no 29 February, so 2104 is
    // found at `ahead` 8.
    for (int ahead = 0; ahead < MaxYearsAhead; ++ahead) {
        const DateTime candidate = At(now.Year() + ahead, alarm.month, alarm.day, alarm.time);
        if (candidate.IsValid() && candidate >= now)
            return candidate;
    }
    return DateTime::Invalid();
}
} // namespace

DateTime NextOccurrence(const Alarm& alarm, const DateTime& now) {
    if (alarm.day == 0)
        return NextDaily(alarm, now);
    // A monthly alarm is tested against January, which has 31 days, so only a day no month has is
    // refused.
    if (!IsPossibleDate(alarm.month == 0 ? 1 : alarm.month, alarm.day))
        return DateTime::Invalid();
    return alarm.month == 0 ? NextMonthly(alarm, now) : NextYearly(alarm, now);
}
