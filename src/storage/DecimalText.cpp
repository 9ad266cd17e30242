// SPDX-License-Identifier: GPL-3.0-or-later
#include "DecimalText.h"

#include <limits>

namespace {
struct Reading {
    bool negative = false;
    qint64 magnitude = 0; // held at `limit` + 1 once beyond it, so no length can overflow it
};

Reading Read(const QString& text, qint64 limit) {
    Reading reading;
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        reading.negative = text[i++] == QLatin1Char('-');
    // Once above `limit` the value stays at `limit` + 1, since ten times that is larger still, and
    // the remaining digits are consumed without overflow.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        reading.magnitude = qMin(limit + 1, reading.magnitude * 10 + (text[i].unicode() - '0'));
    return reading;
}
} // namespace

qint32 ParseDecimal(const QString& text) {
    constexpr qint64 max = std::numeric_limits<qint32>::max();
    // The limit is one more than `max` because -2147483648 is a valid result whose magnitude is
    // 2147483648.
    const Reading reading = Read(text, max + 1);
    if (reading.negative)
        return qint32(-qMin(reading.magnitude, max + 1));
    return qint32(qMin(reading.magnitude, max));
}

std::optional<quint32> ParseHandle(const QString& text) {
    constexpr qint64 max = std::numeric_limits<qint32>::max();
    const Reading reading = Read(text, max);
    // A held magnitude of `max` + 1 marks a number too large. "-0" passes as 0, "-5" gives none.
    if (reading.magnitude > max || (reading.negative && reading.magnitude != 0))
        return std::nullopt;
    return quint32(reading.magnitude);
}
