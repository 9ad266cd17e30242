#include "XmlText.h"

namespace {
constexpr QChar Replacement(0xFFFD);

bool Allowed(char16_t c) {
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

bool PairAt(const QString& text, qsizetype i) {
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}
} // namespace

QString XmlSafeText(const QString& text) {
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (PairAt(text, i)) {
            safe.append(text[i]).append(text[i + 1]);
            ++i;
        } else if (text[i].isSurrogate() || !Allowed(text[i].unicode())) {
            safe.append(Replacement);
        } else {
            safe.append(text[i]);
        }
    }
    return safe;
}
