// SPDX-License-Identifier: GPL-3.0-or-later
#include "CCaptionFont.h"

// Bold, 11 pixels high, Tahoma where it is installed, else the nearest sans-serif face.
CCaptionFont::CCaptionFont() : font(QStringLiteral("Tahoma")) {
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setWeight(QFont::Bold);
}
