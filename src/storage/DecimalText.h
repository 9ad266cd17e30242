#pragma once

#include <QString>

// Reads a number as the C library's text-to-integer conversion does: leading blanks skipped, an
// optional sign, digits up to the first other character; no digits gives 0, and a value beyond
// the 32-bit range is held at its nearest end. Callers keep the low bits their field has room for.
qint32 ParseDecimal(const QString& text);
