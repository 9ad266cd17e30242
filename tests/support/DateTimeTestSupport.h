#pragma once

#include "model/DateTime.h"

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
