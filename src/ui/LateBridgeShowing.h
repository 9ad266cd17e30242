// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QPointer>
#include <QWidget>

// Tells assistive technology again that a window is showing when the accessibility bridge comes
// up after it showed. A process started to ring shows its window at once, while the bridge is
// still reaching the accessibility bus; what the window sent meanwhile went nowhere, and a screen
// reader would learn of it only once the user activated it.
class LateBridgeShowing : public QAccessible::ActivationObserver {
public:
    explicit LateBridgeShowing(QWidget& window);
    ~LateBridgeShowing() override;
    LateBridgeShowing(const LateBridgeShowing&) = delete;
    LateBridgeShowing& operator=(const LateBridgeShowing&) = delete;

    void accessibilityActiveChanged(bool active) override;

private:
    QPointer<QWidget> window;
};
