// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcInputGuard, "tindrel.inputguard")

namespace {
bool IsKey(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
           type == QEvent::ShortcutOverride;
}

// A tap reaches the widgets as these too.
bool IsClick(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick;
}
} // namespace

InputGuard::InputGuard(QWidget* window, int guardMs) : window(window), guardMs(guardMs) {}

// On the application, since input goes to the child under the focus or the pointer and only then
// to the window.
void InputGuard::Start() {
    since.start();
    qApp->installEventFilter(this);
}

bool InputGuard::Guarding() const {
    return since.isValid() && !since.hasExpired(guardMs);
}

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!IsKey(type) && !IsClick(type))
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
        qCInfo(lcInputGuard) << "key ignored while the window is new:"
                             << static_cast<QKeyEvent*>(event)->key();
    else if (type == QEvent::MouseButtonPress)
        qCInfo(lcInputGuard) << "click ignored while the window is new on" << widget;
    return true;
}
