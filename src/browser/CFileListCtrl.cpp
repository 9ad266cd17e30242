// SPDX-License-Identifier: GPL-3.0-or-later
#include "CFileListCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>

// Turns left-button releases and plain keys into signals, sent once the selection is updated, so
// that a slot can read it.
void CFileListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}

void CFileListCtrl::keyPressEvent(QKeyEvent* event) {
    // Enter on the keypad carries KeypadModifier, so that one is masked out.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (!plain || !currentItem() ||
        (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter))
        return QTreeWidget::keyPressEvent(event);
    setCurrentItem(currentItem()); // selects it, as a click would
    // Clicked goes first: CFileOpenDlg's slot for Confirmed does nothing unless fileChosen is set.
    emit Clicked();
    if (key != Qt::Key_Space)
        emit Confirmed();
}
