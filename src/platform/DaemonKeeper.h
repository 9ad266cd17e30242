// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DaemonWatch.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <memory>

// Keeps a tindrel-scheduler serving the current user's registrations while the program runs, so
// that alarms ring also when no window of the program is open. It never waits for the daemon: it
// watches the serving process through a pidfd and starts another when that one ends.
class DaemonKeeper : public DaemonWatch {
    Q_OBJECT

public:
    // The daemon started is the tindrel-scheduler beside `appExecutablePath`, else the one on
    // PATH: without a shell, detached in a session of its own, standard input from /dev/null.
    explicit DaemonKeeper(QString appExecutablePath);
    ~DaemonKeeper() override;

    void KeepRunning() override;
    QString Problem() const override;

private:
    void Launch();
    void Watch(qint64 pid);
    void OnEnded();
    static QString NotStarted() {
        return tr("Напоминания не прозвенят: не удаётся запустить планировщик tindrel-scheduler");
    }
    void SetProblem(const QString& problem);

    QString appExecutablePath;
    std::string store;
    std::unique_ptr<QSocketNotifier> ended; // on the watched daemon's pidfd
    qint64 watched = 0;
    qint64 launched = 0; // the daemon this object started last, while it is watched
    int earlyEnds = 0;   // daemons in a row that ended within their first second
    QElapsedTimer sinceLaunch;
    QString problem;
};
