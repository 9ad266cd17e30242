// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// A document's bytes in the encoding its byte order mark or XML declaration names, made UTF-8
// for the parser, which reads only a few encodings itself. The encoding is found as XML's
// appendix on detecting it says: a byte order mark, else the pattern of the first "<" in UTF-16
// or UTF-32, else the declaration's `encoding`, else UTF-8. Any encoding the C library's iconv
// knows is converted, in time and memory linear in the size. The declaration is left as it
// stands: the parser is told that the text is UTF-8 whatever it names.
struct DocumentEncoding {
    QByteArray utf8;
    QString problem; // a short Russian text when the bytes could not be made UTF-8

    static DocumentEncoding Convert(const QByteArray& content);
};
