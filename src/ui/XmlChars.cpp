// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlChars.h"

namespace {
bool IsCarried(char16_t c) {
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}
} // namespace

QString XmlChars::Dropped(const QString& text, int* position) {
    QString kept;
    kept.reserve(text.size());
    // The original cursor is kept for comparison with i, since *position shrinks as characters go.
    // With a dropped character at index 1 and the cursor at 2, the cursor ends at 1.
    const int cursor = position ? *position : 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair =
            c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // A full pair is one character beyond U+FFFF and is kept whole.
        if (pair) {
            kept += c;
            kept += text.at(++i);
        } else if (!c.isSurrogate() && IsCarried(c.unicode())) {
            kept += c;
        } else if (position && i < cursor) {
            --*position;
        }
    }
    return kept;
}
