#pragma once

#include <QString>

// `text` with every character that XML 1.0 cannot carry (controls other than tab, line feed and
// carriage return; a lone surrogate; U+FFFE and U+FFFF) replaced by U+FFFD, so that any text
// can be saved and loads back.
QString XmlSafeText(const QString& text);
