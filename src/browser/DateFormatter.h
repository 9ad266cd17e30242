// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"

#include <QStringView>

// Writes one date-time value by a locale-style picture such as "dd.MM.yyyy": the letters d M y w
// q g h H m s t stand for fields, a run of one letter chooses the field's form, text between
// single quotes and every other character is literal. Names and the AM/PM designators come from
// the system locale. Works in fixed buffers, so one formatter serves a whole file listing.
class DateFormatter {
public:
    DateFormatter();
    virtual ~DateFormatter() = default;

    // An invalid value is ignored: the formatter keeps the value it held.
    void SetValue(const DateTime& value);
    void Format(QStringView picture);
    // The result of the last Format; valid until the next Format or the formatter's end.
    QStringView GetText() const { return QStringView(result, resultLength); }

    static constexpr int LetterCount = 11;
    static constexpr int ResultCapacity = 255; // characters; longer results are cut

private:
    int PendingRun() const;
    void EmitRun(int letter);
    bool EmitField(int letter, int n);
    bool EmitNumber(int n, int number);
    bool EmitText(const QString& text);
    void Append(QStringView text);
    void AppendNumber(const char* format, int number);
    QString DesignatorText(int n) const;
    int WeekNumber() const;

    DateTime value;
    int runs[LetterCount];
    char16_t result[ResultCapacity + 1];
    int resultLength = 0;
};
