// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTime.h"

#include <QRegularExpression>

namespace {
// Builds a date plus a second of the day from calendar fields, Qt date-times or text, and shifts
// and compares such values. Text in the fixed eight-character form is read directly, and other
// text goes through a regular expression. Both routes end in FromFields, which checks the ranges
// and gives the result the zero date.
constexpr qint64 SecondsPerDay = 86400;

QDate ZeroDate() {
    return QDate(1899, 12, 30);
}

qint64 FloorDiv(qint64 a, qint64 b) {
    // Division truncates toward zero, so a nonzero remainder with differing signs needs one less:
    // -1 / 86400 is 0 and becomes -1.
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}
} // namespace

DateTime::DateTime() : date(ZeroDate()) {}

DateTime::DateTime(QDate date, int secondOfDay) : date(date), secondOfDay(secondOfDay) {
    valid = date.isValid();
}

DateTime DateTime::FromFields(int year, int month, int day, int hour, int minute, int second) {
    const bool timeOk =
        hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
    DateTime result(QDate(year, month, day), (hour * 60 + minute) * 60 + second);
    result.valid = result.valid && timeOk;
    // Drops a second computed from impossible fields, so an invalid result reads as 00:00:00.
    if (!result.valid)
        result.secondOfDay = 0;
    return result;
}

DateTime DateTime::Invalid() {
    DateTime result;
    result.valid = false;
    return result;
}

DateTime DateTime::FromQDateTime(const QDateTime& local) {
    if (!local.isValid())
        return Invalid();
    const QDateTime wall = local.toLocalTime();
    // The division cuts off milliseconds: 07:05:00.999 becomes 07:05:00.
    return DateTime(wall.date(), wall.time().msecsSinceStartOfDay() / 1000);
}

// The writer's own form, "07:05:00", read without the pattern: a load reads one per alarm.
std::optional<DateTime> DateTime::ParseWrittenTime(const QString& text) {
    const auto digits = [&text](int at) -> int {
        const char16_t tens = text[at].unicode(), ones = text[at + 1].unicode();
        if (tens < u'0' || tens > u'9' || ones < u'0' || ones > u'9')
            return -1;
        return (tens - u'0') * 10 + (ones - u'0');
    };
    // The length check comes first, so every index used here and in digits() is in range.
    if (text.size() != 8 || text[2] != QLatin1Char(':') || text[5] != QLatin1Char(':'))
        return std::nullopt;
    const int hour = digits(0), minute = digits(3), second = digits(6);
    if (hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate zero = ZeroDate();
    // Text of the right shape but out of range, such as "25:00:00", returns an invalid value, not
    // nullopt, so ParseTime doesn't try the pattern.
    return FromFields(zero.year(), zero.month(), zero.day(), hour, minute, second);
}

DateTime DateTime::ParseTime(const QString& text) {
    if (const std::optional<DateTime> written = ParseWrittenTime(text))
        return *written;
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return Invalid();
    int hour = match.captured(1).toInt();
    const QString meridiem = match.captured(4).toUpper();
    if (!meridiem.isEmpty()) {
        if (hour < 1 || hour > 12)
            return Invalid();
        // The remainder maps 12 to 0 before the afternoon half is added: 12 AM is 0, 12 PM is 12
        // and 7 PM is 19.
        hour = hour % 12 + (meridiem == QLatin1String("PM") ? 12 : 0);
    }
    const QDate zero = ZeroDate();
    // Without a seconds group the capture is empty and toInt() gives 0, so "7:05" means 07:05:00.
    return FromFields(zero.year(), zero.month(), zero.day(), hour, match.captured(2).toInt(),
                      match.captured(3).toInt());
}

DateTime DateTime::AddSpan(qint64 days, qint64 hours, qint64 minutes, qint64 seconds) const {
    if (!valid)
        return *this;
    const qint64 total = secondOfDay + ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
    // Rounding down keeps the rest within 0 to 86399: midnight minus one second totals -1, which
    // is day -1 and second 86399.
    const qint64 dayShift = FloorDiv(total, SecondsPerDay);
    return DateTime(date.addDays(dayShift), int(total - dayShift * SecondsPerDay));
}

QTime DateTime::Time() const {
    return QTime::fromMSecsSinceStartOfDay(secondOfDay * 1000);
}

bool DateTime::operator==(const DateTime& other) const {
    if (valid != other.valid)
        return false;
    // Two invalid values are equal whatever date they carry, in line with operator<, which puts
    // neither first.
    return !valid || (date == other.date && secondOfDay == other.secondOfDay);
}

bool DateTime::operator<(const DateTime& other) const {
    if (valid != other.valid)
        return !valid;
    if (!valid || date != other.date)
        return valid && date < other.date;
    return secondOfDay < other.secondOfDay;
}
