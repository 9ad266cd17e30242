// SPDX-License-Identifier: GPL-3.0-or-later
#include "FieldText.h"

// Appends zero-padded numbers and separators to one string, returning the object so that calls
// chain.
FieldText& FieldText::Number(unsigned value) {
    if (value < 10)
        text.append(QLatin1Char('0'));
    // Ten digits hold the largest 32-bit value, 4294967295; they are stored lowest first.
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        text.append(QLatin1Char(digits[--count]));
    return *this;
}

FieldText& FieldText::Separator(QLatin1String separator) {
    text.append(separator);
    return *this;
}
