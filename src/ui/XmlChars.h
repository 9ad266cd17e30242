// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The characters that an XML 1.0 document can carry: tab, line feed, carriage return, and every
// other character from U+0020 on except lone surrogates, U+FFFE and U+FFFF. The alarm file holds
// every text the editor takes, so the editor keeps the others out of its boxes.
class XmlChars {
public:
    // The text without the characters XML 1.0 cannot carry. `position`, when given, is a cursor
    // in `text` and is moved to stay between the same characters.
    static QString Dropped(const QString& text, int* position = nullptr);
};
