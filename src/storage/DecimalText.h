// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

// Reads a number as the C library's text-to-integer conversion does: leading blanks skipped, an
// optional sign, digits up to the first other character; no digits gives 0, and a value beyond
// the 32-bit range is held at its nearest end. Callers keep the low bits their field has room for.
qint32 ParseDecimal(const QString& text);

// A registration handle from the command line, read as ParseDecimal reads (" 500abc" is 500), or
// none when the number lies outside 0 ... 2,147,483,647: such a number names no alarm.
std::optional<quint32> ParseHandle(const QString& text);
