// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QWidget;

// Dialog units, in which the dialog templates give their sizes: a quarter of the average character
// width across, an eighth of the line height down, both in the widget's own font.
class DialogUnits {
public:
    static QSize Size(const QWidget* widget, int width, int height);
    static int Width(const QWidget* widget, int width);
};
