// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// A local calendar date and time of day to the second, as the wall clock shows it: no time zone,
// so adding a day keeps the time of day also across a daylight-saving change. The zero value is
// 30 December 1899, 00:00:00. A value built from an impossible date is invalid; arithmetic on an
// invalid value stays invalid, and an invalid value compares below every valid one.
class DateTime {
public:
    DateTime();

    static DateTime FromFields(int year, int month, int day, int hour, int minute, int second);
    static DateTime Invalid();
    static DateTime FromQDateTime(const QDateTime& local);
    // Reads a time of day such as "07:05:00", "7:05" or "7:05 PM"; the date part is the zero
    // value's. Invalid when the text holds no time of day.
    static DateTime ParseTime(const QString& text);

    bool IsValid() const { return valid; }

    DateTime AddSpan(qint64 days, qint64 hours, qint64 minutes, qint64 seconds) const;

    int Year() const { return date.year(); }
    int Month() const { return date.month(); }
    int Day() const { return date.day(); }
    int Hour() const { return secondOfDay / 3600; }
    int Minute() const { return secondOfDay / 60 % 60; }
    int Second() const { return secondOfDay % 60; }
    int DayOfWeek() const { return date.dayOfWeek() % 7 + 1; } // 1 = Sunday ... 7 = Saturday
    int DayOfYear() const { return date.dayOfYear(); }

    QDate Date() const { return date; }
    QTime Time() const;

    bool operator==(const DateTime& other) const;
    bool operator!=(const DateTime& other) const { return !(*this == other); }
    bool operator<(const DateTime& other) const;
    bool operator>(const DateTime& other) const { return other < *this; }
    bool operator<=(const DateTime& other) const { return !(other < *this); }
    bool operator>=(const DateTime& other) const { return !(*this < other); }

private:
    DateTime(QDate date, int secondOfDay);
    static std::optional<DateTime> ParseWrittenTime(const QString& text);

    QDate date;
    int secondOfDay = 0;
    bool valid = true;
};
