// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

// Swallows the keys that reach a window during its first moments on screen, so that typing meant
// for another window, which the window manager may have handed the focus to this one in the
// middle of, presses none of its buttons. Clicks always pass.
class KeyGuard : public QObject {
    Q_OBJECT

public:
    KeyGuard(QWidget* window, int guardMs);

    void Start(); // guards from now for guardMs
    bool Guarding() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    int guardMs;
    QElapsedTimer since;
};
