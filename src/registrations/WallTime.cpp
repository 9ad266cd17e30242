// SPDX-License-Identifier: GPL-3.0-or-later
#include "WallTime.h"

#include <cstdio>
#include <tuple>

namespace {
// Converts wall-clock times between calendar fields, fixed-width text and a plain count of
// seconds, without any time zone. NaiveSeconds and FromNaiveSeconds are inverses built on the same
// calendar arithmetic, in which years start in March and repeat in eras of 400 years, or 146097
// days. FromText accepts a time only after IsValid has passed it; the conversions to text and
// seconds do not check their fields.
constexpr std::int64_t SecondsPerDay = 86400;

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table; IsValid checks it before calling.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the era arithmetic of civil calendars).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    // January and February count as the end of the previous year, which puts the leap day last.
    // For 1970-01-01 the year becomes 1969: era 4, year of era 369, day of year 306, day of era
    // 135080. 4 * 146097 + 135080 is 719468, so the result is 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Rounds down where `/` rounds toward zero: -1 / 86400 is 0, but the answer here is -1.
// FromNaiveSeconds needs this for times before 1970.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
} // namespace

bool WallTime::IsValid() const {
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return false;
    if (day < 1 || day > DaysInMonth(year, month))
        return false;
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

std::string WallTime::ToText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                  minute, second);
    return text;
}

std::optional<WallTime> WallTime::FromText(const std::string& text) {
    // "YYYY-MM-DD HH:MM:SS", digits and separators at fixed places; read by hand, as the daemon
    // reads every registration's at its start.
    static const char Pattern[] = "dddd-dd-dd dd:dd:dd";
    // The array's size includes its terminating NUL, so the text must be exactly 19 characters.
    // This check also keeps the index into Pattern in range.
    if (text.size() != sizeof Pattern - 1)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (Pattern[i] == 'd' ? !digit : text[i] != Pattern[i])
            return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const WallTime time{number(0, 4),  number(5, 2),  number(8, 2),
                        number(11, 2), number(14, 2), number(17, 2)};
    if (!time.IsValid())
        return std::nullopt;
    return time;
}

std::int64_t WallTime::NaiveSeconds() const {
    return DaysFromCivil(year, month, day) * SecondsPerDay + (hour * 60 + minute) * 60 + second;
}

WallTime WallTime::FromNaiveSeconds(std::int64_t seconds) {
    // Rounding down keeps secondOfDay within 0 to 86399. For -1, days is -1 and secondOfDay 86399,
    // which gives 1969-12-31 23:59:59.
    const std::int64_t days = FloorDiv(seconds, SecondsPerDay);
    const std::int64_t secondOfDay = seconds - days * SecondsPerDay;
    // The inverse of DaysFromCivil.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 does not run ahead of the
    // true year near its end.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Index 0 is March and 11 is February, so indexes 10 and 11 become months 1 and 2, and the
    // year below goes up by one for them.
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    WallTime time;
    time.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    time.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    time.year = int(yearOfEra + era * 400 + (time.month <= 2));
    time.hour = int(secondOfDay / 3600);
    time.minute = int(secondOfDay / 60 % 60);
    time.second = int(secondOfDay % 60);
    return time;
}

bool WallTime::operator==(const WallTime& other) const {
    return std::tie(year, month, day, hour, minute, second) ==
           std::tie(other.year, other.month, other.day, other.hour, other.minute, other.second);
}
