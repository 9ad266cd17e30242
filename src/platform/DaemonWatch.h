// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

// Whether registrations will fire: the daemon serves the store. The program asks it to
// keep a daemon running while it runs, and hears when that fails or comes right again.
class DaemonWatch : public QObject {
    Q_OBJECT

public:
    // Starts a daemon when none serves the store, without waiting for it, and starts one again
    // whenever the one serving ends.
    virtual void KeepRunning() = 0;
    // Empty while alarms can ring; otherwise why none will, in the program's words.
    virtual QString Problem() const = 0;

signals:
    void ProblemChanged();
};
