// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogUnits.h"

#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

namespace {
// Turns dialog units into whole pixels by measuring the widget's current font on each call, so a
// later font change does not alter sizes already computed.
double AverageCharWidth(const QWidget* widget) {
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(widget->font()).horizontalAdvance(letters) / letters.size();
}
} // namespace

QSize DialogUnits::Size(const QWidget* widget, int width, int height) {
    const double lineHeight = QFontMetricsF(widget->font()).height();
    return {Width(widget, width), int(std::lround(height * lineHeight / 8))};
}

int DialogUnits::Width(const QWidget* widget, int width) {
    // With an average of 8 pixels, 26 units give 26 * 8 / 4 = 52.
    return int(std::lround(width * AverageCharWidth(widget) / 4));
}
