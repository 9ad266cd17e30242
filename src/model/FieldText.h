// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Builds a short text of numbers as the format "%02d" writes them (at least two digits) with
// separators between them, such as "07:05:00": at a small part of a formatted print's cost,
// which every row of a long alarm list and every alarm of a save would pay.
class FieldText {
public:
    FieldText() { text.reserve(24); } // one allocation for the texts of the program

    FieldText& Number(unsigned value);
    FieldText& Separator(QLatin1String separator);

    QString Text() const { return text; }

private:
    QString text;
};
