// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentEncoding.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {
struct Detected {
    QByteArray encoding; // empty: UTF-8, as it stands
    qsizetype skip = 0;  // bytes of the byte order mark
};

bool StartsWith(const QByteArray& content, const char* bytes, qsizetype size) {
    return content.size() >= size && memcmp(content.constData(), bytes, size_t(size)) == 0;
}

// What the first four bytes say; an ASCII-compatible document says nothing here.
Detected FromFirstBytes(const QByteArray& content) {
    if (StartsWith(content, "\xEF\xBB\xBF", 3))
        return {QByteArray(), 3};
    if (StartsWith(content, "\x00\x00\xFE\xFF", 4))
        return {"UTF-32BE", 4};
    if (StartsWith(content, "\xFF\xFE\x00\x00", 4))
        return {"UTF-32LE", 4};
    if (StartsWith(content, "\xFE\xFF", 2))
        return {"UTF-16BE", 2};
    if (StartsWith(content, "\xFF\xFE", 2))
        return {"UTF-16LE", 2};
    if (content.size() < 4)
        return {};
    const auto zero = [&content](int i) { return content[i] == '\0'; };
    if (zero(0) && zero(1) && zero(2) && !zero(3))
        return {"UTF-32BE", 0};
    if (!zero(0) && zero(1) && zero(2) && zero(3))
        return {"UTF-32LE", 0};
    if (zero(0) && !zero(1) && zero(2) && !zero(3))
        return {"UTF-16BE", 0};
    if (!zero(0) && zero(1) && !zero(2) && zero(3))
        return {"UTF-16LE", 0};
    return {};
}

// The `encoding` of an XML declaration at the start, read as ASCII; empty when there is none.
// Only a name of XML's form is taken, so that nothing else reaches iconv (such as "//IGNORE").
QByteArray DeclaredEncoding(const QByteArray& content) {
    constexpr qsizetype Longest = 1024; // of a declaration; the name must come before this
    if (!content.startsWith("<?xml"))
        return {};
    const QByteArray start = content.left(Longest);
    const qsizetype end = start.indexOf("?>");
    const QString declaration = QString::fromLatin1(start.left(end < 0 ? start.size() : end));
    static const QRegularExpression name(
        QStringLiteral(R"(^<\?xml\s.*\bencoding\s*=\s*(["'])([A-Za-z][A-Za-z0-9._-]*)\1)"),
        QRegularExpression::DotMatchesEverythingOption);
    return name.match(declaration).captured(2).toLatin1();
}

bool IsUtf8(const QByteArray& name) {
    const QByteArray upper = name.toUpper();
    return upper.isEmpty() || upper == "UTF-8" || upper == "UTF8";
}

// `content` from `encoding` to UTF-8 through iconv, in pieces into a growing buffer.
DocumentEncoding FromEncoding(const QByteArray& content, const QByteArray& encoding) {
    const iconv_t converter = iconv_open("UTF-8", encoding.constData());
    if (converter == iconv_t(-1))
        return {{},
                QCoreApplication::translate("DocumentEncoding", "кодировка %1 не поддерживается")
                    .arg(QLatin1String(encoding))};
    QByteArray out(content.size() + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(content.constData()); // iconv does not write to it
    size_t inLeft = size_t(content.size());
    size_t written = 0;
    QString problem;
    while (inLeft > 0) {
        char* at = out.data() + written;
        size_t outLeft = size_t(out.size()) - written;
        const size_t done = iconv(converter, &in, &inLeft, &at, &outLeft);
        written = size_t(at - out.constData());
        if (done != size_t(-1))
            continue;
        if (errno == E2BIG) { // doubling keeps the whole conversion linear
            out.resize(out.size() * 2);
            continue;
        }
        // A byte sequence the encoding has no character for, or one cut off at the end.
        problem = QCoreApplication::translate("DocumentEncoding", "файл не в кодировке %1: байт %2")
                      .arg(QLatin1String(encoding))
                      .arg(in - content.constData());
        break;
    }
    iconv_close(converter);
    if (!problem.isEmpty())
        return {{}, problem};
    out.resize(qsizetype(written));
    return {out, QString()};
}
} // namespace

DocumentEncoding DocumentEncoding::Convert(const QByteArray& content) {
    Detected detected = FromFirstBytes(content);
    if (detected.encoding.isEmpty() && detected.skip == 0)
        detected.encoding = DeclaredEncoding(content);
    const QByteArray text = content.mid(detected.skip);
    if (IsUtf8(detected.encoding))
        return {text, QString()};
    return FromEncoding(text, detected.encoding);
}
