// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"
#include "registrations/WallTime.h"

#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(DateTime)

// Readable values in failed comparisons.
inline char* toString(const DateTime& value) {
    if (!value.IsValid())
        return qstrdup("(invalid)");
    return QTest::toString(QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", value.Year(),
                                             value.Month(), value.Day(), value.Hour(),
                                             value.Minute(), value.Second()));
}

// A registration's start time as the program's DateTime, to compare with what it registered.
inline DateTime FromWallTime(const WallTime& t) {
    return DateTime::FromFields(t.year, t.month, t.day, t.hour, t.minute, t.second);
}
