// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CCaptionFont.h"

#include <QDialog>

class QPainter;

// A dialog that paints its title inside its own client area: a band at the top with the caption
// in a small bold dark blue font, closed by a black line across the whole width. A derived
// dialog lays its controls out below the band and paints its own drawing in PaintContent.
class CCaptionDlg : public QDialog {
    Q_OBJECT

public:
    explicit CCaptionDlg(QWidget* parent = nullptr);
    ~CCaptionDlg() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Called at the end of every paint, also when the caption is empty.
    virtual void PaintContent(QPainter& painter);

    const CCaptionFont& CaptionFont() const { return captionFont; }

    QString caption; // set by the derived dialog before the dialog is shown

private:
    void PaintCaption(QPainter& painter);

    CCaptionFont captionFont;
};
