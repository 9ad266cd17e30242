// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuBarKeys.h"

#include <QMenuBar>
#include <QShortcut>

// Ties F10 to the window the bar is in at this call; the menus are looked up at each press, and an
// empty bar does nothing.
void MenuBarKeys::Attach(QMenuBar* bar) {
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), bar->window());
    QObject::connect(f10, &QShortcut::activated, bar, [bar] {
        const QList<QAction*> menus = bar->actions();
        if (!menus.isEmpty())
            bar->setActiveAction(menus.first());
    });
}
