// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WaitUntil.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One tindrel-scheduler started by a test. Its standard error, which the programs it starts
// share, goes to a log file, so it never waits on a reader. At the end, what it started and what
// still runs is ended by pid, then the daemon itself.
class DaemonProcess {
public:
    static constexpr int WaitMs = TestWaitMs;

    // `logPath`: a file of this process alone. `wrapper`: a command that runs the daemon, such as
    // setpriv with its options.
    DaemonProcess(const QString& program, const QProcessEnvironment& environment, QString logPath,
                  const QStringList& arguments = {}, const QStringList& wrapper = {});
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    // Starts it and waits until it serves its store (true) or has exited (false).
    bool Start();
    // Starts it without waiting, and waits for it apart.
    void Launch();
    bool WaitUntilServing();
    bool IsRunning() const { return process.state() != QProcess::NotRunning; }
    qint64 Pid() const { return process.processId(); }

    QString Log() const;
    int CountInLog(const QString& text) const;
    // Waits until the log holds `text` `count` times; false when it has exited short of that.
    bool WaitForLog(const QString& text, int count = 1, int timeoutMs = WaitMs) const;

    // The program started for a registration, once it has started; 0 until then.
    qint64 StartedPid(quint32 handle) const;
    // Waits until the program started for the registration has ended; true when it exited with
    // status 0.
    bool WaitForExit(quint32 handle, int timeoutMs = WaitMs) const;
    // Ends each program it started that still runs: only its own children, by pid.
    void EndStartedPrograms() const;

    // Waits for the daemon to exit by itself; its exit status, or -1 when it did not in time.
    int WaitForEnd(int timeoutMs = WaitMs);
    // Ends it at once with SIGKILL, as a crash would, and reaps it.
    void Kill();
    // Waits until every program it started has ended, so that their records are written, then
    // ends it with SIGTERM; its exit status, or -1 when it did not end normally.
    int Stop();

private:
    QList<qint64> AllStartedPids() const;
    bool HasEnded(qint64 pid) const;

    QProcess process;
    const QString logPath;
};
