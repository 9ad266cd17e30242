// SPDX-License-Identifier: GPL-3.0-or-later
#include "TagScan.h"

#include <cstring>

namespace {
// Scans raw XML bytes once, hopping from one "<" to the next, to judge tag sizes without building
// a tree. Each piece of markup answers the index after it, where the next search starts, or a
// negative code that ends the scan. Only TooMany makes the result false; text cut off inside
// markup passes and is left to the parser.
constexpr qsizetype Unfinished = -1; // the parser refuses it anyway
constexpr qsizetype TooMany = -2;

bool OpensWith(const QByteArray& content, qsizetype at, const char* open) {
    const qsizetype size = qsizetype(std::strlen(open));
    return content.size() - at >= size && std::memcmp(content.constData() + at, open, size) == 0;
}

// The index after the markup at `at` that `open` starts and `close` ends.
qsizetype Skip(const QByteArray& content, qsizetype at, const char* open, const char* close) {
    // The search starts after the opening, so its own dashes cannot close it: "<!-->" is still
    // unfinished.
    const qsizetype end = content.indexOf(close, at + qsizetype(std::strlen(open)));
    return end < 0 ? Unfinished : end + qsizetype(std::strlen(close));
}

// The index after the tag at `at`, counting its "=" signs outside quotes.
qsizetype SkipTag(const QByteArray& content, qsizetype at, int limit) {
    char quote = 0;
    int signs = 0;
    for (qsizetype i = at + 1; i < content.size(); ++i) {
        const char c = content[i];
        // Inside quotes "=" and ">" are data, and only the quote character that opened the value
        // ends it.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=' && ++signs > limit) {
            return TooMany;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return Unfinished;
}

qsizetype SkipMarkup(const QByteArray& content, qsizetype at, int limit) {
    if (OpensWith(content, at, "<!--"))
        return Skip(content, at, "<!--", "-->");
    if (OpensWith(content, at, "<![CDATA["))
        return Skip(content, at, "<![CDATA[", "]]>");
    if (OpensWith(content, at, "<?"))
        return Skip(content, at, "<?", "?>");
    return SkipTag(content, at, limit);
}
} // namespace

bool TagsWithinAttributeLimit(const QByteArray& content, int limit) {
    for (qsizetype at = content.indexOf('<'); at >= 0; at = content.indexOf('<', at)) {
        at = SkipMarkup(content, at, limit);
        if (at < 0)
            return at != TooMany;
    }
    return true;
}
