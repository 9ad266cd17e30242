// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

// Swallows the keys and the clicks that reach a window during its first moments on screen:
// typing meant for another window, which the window manager may have handed the focus to this
// one in the middle of, and a click meant for a window that stood at the same spot a moment ago,
// press none of its buttons. What the program does itself (a button's click() from the desktop's
// notification) always passes.
class InputGuard : public QObject {
    Q_OBJECT

public:
    InputGuard(QWidget* window, int guardMs);

    void Start(); // guards from now for guardMs
    bool Guarding() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window;
    int guardMs;
    QElapsedTimer since;
};
