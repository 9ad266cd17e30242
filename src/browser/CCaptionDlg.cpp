// SPDX-License-Identifier: GPL-3.0-or-later
#include "CCaptionDlg.h"

#include <QPainter>

namespace {
const QColor CaptionColour(0, 0, 156);
constexpr int CaptionLeft = 8;
} // namespace

CCaptionDlg::CCaptionDlg(QWidget* parent) : QDialog(parent) {}

CCaptionDlg::~CCaptionDlg() = default;

void CCaptionDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The caption is painted first, so what a derived dialog draws lies over it.
    if (!caption.isEmpty())
        PaintCaption(painter);
    PaintContent(painter);
}

void CCaptionDlg::PaintContent(QPainter&) {}

// One line, cut at the band's edges; the line below covers every pixel column of the width.
void CCaptionDlg::PaintCaption(QPainter& painter) {
    const int right = width();
    const int height = captionFont.CaptionHeight();
    // In a dialog 200 pixels wide the band covers x 8 to 199 and rows 0 to 21; the line takes row
    // 22.
    const QRect band(CaptionLeft, 0, right - CaptionLeft, height);
    painter.save();
    painter.setClipRect(band);
    painter.setFont(captionFont.Font());
    painter.setPen(CaptionColour);
    painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
    // Drops the clip, which would otherwise cut the line's first 8 pixels and limit PaintContent
    // to the band.
    painter.restore();
    painter.save();
    painter.setPen(QPen(Qt::black, 0));
    painter.drawLine(0, height, right - 1, height);
    painter.restore();
}
