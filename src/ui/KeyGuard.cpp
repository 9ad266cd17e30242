// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeyGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcKeyGuard, "tindrel.keyguard")

KeyGuard::KeyGuard(QWidget* window, int guardMs) : window(window), guardMs(guardMs) {}

// On the application, since keys go to the focused child and only then to the window.
void KeyGuard::Start() {
    since.start();
    qApp->installEventFilter(this);
}

bool KeyGuard::Guarding() const {
    return since.isValid() && !since.hasExpired(guardMs);
}

bool KeyGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    if (!Guarding()) {
        qApp->removeEventFilter(this);
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window)
        return false;
    // An accepted override keeps a shortcut from firing in place of the swallowed key.
    if (type == QEvent::ShortcutOverride)
        event->accept();
    else if (type == QEvent::KeyPress)
        qCInfo(lcKeyGuard) << "key ignored while the window is new:"
                           << static_cast<QKeyEvent*>(event)->key();
    return true;
}
