// SPDX-License-Identifier: GPL-3.0-or-later
#include "LateNote.h"

#include "model/DateTime.h"

#include <QCoreApplication>

namespace {
// Builds the late reminder's line from zero-padded numbers, such as 09:05 and 03.02.2024.
QString TwoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString LateNote::Text(const DateTime& due, const DateTime& now) {
    const QString time = TwoDigits(due.Hour()) + ':' + TwoDigits(due.Minute());
    // Calendar days are compared, not elapsed time: due at 23:59 and shown at 00:01, the line has
    // the date.
    if (due.Date() == now.Date())
        return QCoreApplication::translate("LateNote", "должно было прозвенеть в %1").arg(time);
    const QString date = TwoDigits(due.Day()) + '.' + TwoDigits(due.Month()) + '.' +
                         QStringLiteral("%1").arg(due.Year(), 4, 10, QLatin1Char('0'));
    return QCoreApplication::translate("LateNote", "должно было прозвенеть %1 в %2")
        .arg(date, time);
}
