// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

// Pushes a cursor on Qt's override stack and pops it at the end, so guards nest.
WaitCursor::WaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}
