// SPDX-License-Identifier: GPL-3.0-or-later
#include "LateBridgeShowing.h"

#include <QTimer>

LateBridgeShowing::LateBridgeShowing(QWidget& window) : window(&window) {
    QAccessible::installActivationObserver(this);
}

LateBridgeShowing::~LateBridgeShowing() {
    QAccessible::removeActivationObserver(this);
}

// Observers hear of the change before the bridge has set up what sends events: the showing goes
// once the event loop runs again.
void LateBridgeShowing::accessibilityActiveChanged(bool active) {
    if (!active || !window)
        return;
    QTimer::singleShot(0, window, [shown = window] {
        if (!shown->isVisible())
            return;
        QAccessibleEvent showing(shown.data(), QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&showing);
    });
}
