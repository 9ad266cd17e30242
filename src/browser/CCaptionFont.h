// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The font of a dialog's own caption band and the band's height.
class CCaptionFont {
public:
    CCaptionFont();
    virtual ~CCaptionFont() = default;

    // Pixels: the band's height, and the y of the line under it. Controls start one pixel lower.
    int CaptionHeight() const { return captionHeight; }
    const QFont& Font() const { return font; }

private:
    int captionHeight = 22;
    QFont font;
};
