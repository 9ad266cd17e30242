// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringView>

// Appends `text` to `out` as UTF-8, with every character that XML 1.0 cannot carry (controls
// other than tab, line feed and carriage return; a lone surrogate; U+FFFE and U+FFFF) replaced by
// U+FFFD, so that any text can be saved and loads back.
void AppendXmlName(QByteArray& out, QStringView text);
// The same, made to stand between the double quotes of an attribute and read back as it was:
// markup characters become entities, and tab, line feed and carriage return character
// references, which a reader would otherwise turn into blanks.
void AppendXmlAttributeValue(QByteArray& out, QStringView text);
