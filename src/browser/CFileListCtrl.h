// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTreeWidget>

// The file browser's list: reports every click with the left button, also one on its empty
// area, once the click has changed the selection. From the keyboard, Space on the current file
// is such a click and Return a double click; the arrows only move.
class CFileListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    using QTreeWidget::QTreeWidget;

signals:
    void Clicked();
    void Confirmed(); // Return on a file

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
