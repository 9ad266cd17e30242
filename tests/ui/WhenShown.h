// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Acts on the next modal dialog or popup menu as soon as it is up, since exec() blocks the test.
inline void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> action) {
    QTimer::singleShot(10, [find, action] {
        if (QWidget* shown = find())
            action(shown);
        else
            WhenShown(find, action);
    });
}

inline void WhenModal(std::function<void(QWidget*)> action) {
    WhenShown([] { return QApplication::activeModalWidget(); }, std::move(action));
}

inline void WhenPopup(std::function<void(QWidget*)> action) {
    WhenShown([] { return QApplication::activePopupWidget(); }, std::move(action));
}
