// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP, while the object lives, as a Qt signal on the event loop of the
// thread that made it: a process ended by them undoes what it showed and changed on the desktop
// (its notification, the output's volume) instead of dying with them in place. The handler only
// writes to a pipe; one object at a time.
class TerminationSignal : public QObject {
    Q_OBJECT

public:
    TerminationSignal();
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

signals:
    void Received();

private:
    void Drain();

    int pipe[2] = {-1, -1};
    QSocketNotifier* notifier = nullptr;
};
