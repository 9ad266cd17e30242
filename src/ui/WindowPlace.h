// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QWidget;

// Keeps a top-level window's size and place between runs, in the user's configuration folder
// ($XDG_CONFIG_HOME/tindrel/window.conf; settings.xml holds only what its format fixes), under
// the window's object name. A place off every screen now is moved back onto one.
class WindowPlace : public QObject {
    Q_OBJECT

public:
    // Restores the place saved last, if any, and saves the place whenever the window closes.
    static void Keep(QWidget* window);
    static QString FilePath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowPlace(QWidget* window);
    void Restore();
    void Save() const;

    QWidget* window;
};
