// SPDX-License-Identifier: GPL-3.0-or-later
#include "CFileListCtrl.h"

#include <QMouseEvent>

void CFileListCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}
