// SPDX-License-Identifier: GPL-3.0-or-later
#include "RingTimeNote.h"

#include "model/DateTime.h"

#include <QCoreApplication>

namespace {
// Writes a reminder's times as translated lines. Rang joins the moment of ringing, from Moment,
// with its age, from MinutesBetween, and chooses one of three wordings by that age. The current
// time is passed in by the caller, not read here.
QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString HourMinute(const DateTime& time) {
    return TwoDigits(time.Hour()) + ':' + TwoDigits(time.Minute());
}

// The day too when it is not today's, as the late note writes it.
QString Moment(const DateTime& time, const DateTime& now) {
    if (time.Date() == now.Date())
        return HourMinute(time);
    return TwoDigits(time.Day()) + '.' + TwoDigits(time.Month()) + '.' +
           QStringLiteral("%1").arg(time.Year(), 4, 10, QLatin1Char('0')) + ' ' + HourMinute(time);
}

// Whole minutes between the two wall-clock readings; negative when `to` comes first.
qint64 MinutesBetween(const DateTime& from, const DateTime& to) {
    // From 23:59:30 to 00:01:00 the next day: 86400 - 82800 - 3480 - 30 = 90 seconds, which gives
    // 1 minute. Negative differences of hours, minutes or seconds are made up for by the day's
    // term.
    const qint64 seconds = from.Date().daysTo(to.Date()) * 86400 +
                           (to.Hour() - from.Hour()) * 3600 + (to.Minute() - from.Minute()) * 60 +
                           (to.Second() - from.Second());
    return seconds / 60;
}
} // namespace

QString RingTimeNote::TimeOfDay(const DateTime& alarm) {
    return QCoreApplication::translate("RingTimeNote", "Время будильника: %1")
        .arg(HourMinute(alarm));
}

QString RingTimeNote::Rang(const DateTime& rang, const DateTime& now) {
    const QString when = Moment(rang, now);
    const qint64 minutes = MinutesBetween(rang, now);
    if (minutes < 1)
        return QCoreApplication::translate("RingTimeNote", "прозвенело в %1, только что").arg(when);
    // %n is filled from the count, which also lets a translation choose its plural form; %1 stays
    // for arg.
    if (minutes < 60)
        return QCoreApplication::translate("RingTimeNote", "прозвенело в %1, %n мин назад", nullptr,
                                           int(minutes))
            .arg(when);
    // Hours are not carried into days: 135 minutes read as 2 and 15, 1500 as 25 and 0.
    return QCoreApplication::translate("RingTimeNote", "прозвенело в %1, %2 ч %3 мин назад")
        .arg(when)
        .arg(minutes / 60)
        .arg(minutes % 60);
}
