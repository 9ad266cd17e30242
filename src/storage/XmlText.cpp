// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlText.h"

namespace {
constexpr char32_t Replacement = 0xFFFD;
constexpr qsizetype MostBytesPerUnit = 6; // "&quot;"; a UTF-8 sequence takes at most 3 a unit

bool Allowed(char16_t c) {
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

const char* Reference(char16_t c) {
    switch (c) {
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'&':
        return "&amp;";
    case u'"':
        return "&quot;";
    case u'\t':
        return "&#9;";
    case u'\n':
        return "&#10;";
    case u'\r':
        return "&#13;";
    default:
        return nullptr;
    }
}

char* PutUtf8(char* at, char32_t c) {
    if (c < 0x80) {
        *at++ = char(c);
    } else if (c < 0x800) {
        *at++ = char(0xC0 | c >> 6);
        *at++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *at++ = char(0xE0 | c >> 12);
        *at++ = char(0x80 | (c >> 6 & 0x3F));
        *at++ = char(0x80 | (c & 0x3F));
    } else {
        *at++ = char(0xF0 | c >> 18);
        *at++ = char(0x80 | (c >> 12 & 0x3F));
        *at++ = char(0x80 | (c >> 6 & 0x3F));
        *at++ = char(0x80 | (c & 0x3F));
    }
    return at;
}

// The code point that starts at `i`, stepping `i` over a surrogate pair; U+FFFD for what XML
// cannot carry.
char32_t CodePointAt(QStringView text, qsizetype& i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[++i]);
    if (c.isSurrogate() || !Allowed(c.unicode()))
        return Replacement;
    return c.unicode();
}

// One pass straight into the file's bytes: the whole alarm file is written on every change.
void Append(QByteArray& out, QStringView text, bool escape) {
    const qsizetype start = out.size();
    out.resize(start + text.size() * MostBytesPerUnit);
    char* at = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char* reference = escape ? Reference(text[i].unicode()) : nullptr;
        if (!reference) {
            at = PutUtf8(at, CodePointAt(text, i));
            continue;
        }
        while (*reference)
            *at++ = *reference++;
    }
    out.resize(at - out.constData());
}
} // namespace

void AppendXmlName(QByteArray& out, QStringView text) {
    Append(out, text, false);
}

void AppendXmlAttributeValue(QByteArray& out, QStringView text) {
    Append(out, text, true);
}
