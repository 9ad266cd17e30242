#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// One tindrel-scheduler serving a test's store. Its standard error, which the programs it starts
// share, goes to a log file, so it never waits on a reader. At the end, what it started and what
// still runs is ended by pid, then the daemon itself.
class SchedulerProcess {
public:
    static constexpr int WaitMs = 30000; // generous: a loaded two-core machine

    SchedulerProcess(const QString& program, const QProcessEnvironment& environment,
                     QString logPath);
    ~SchedulerProcess();
    SchedulerProcess(const SchedulerProcess&) = delete;
    SchedulerProcess& operator=(const SchedulerProcess&) = delete;

    // Starts it and waits until it serves its store.
    bool Start();
    QString Log() const;
    bool WaitForLog(const QString& text, int timeoutMs = WaitMs) const;
    // The program started for a registration, once it has started; 0 until then.
    qint64 StartedPid(quint32 handle) const;
    // Waits until the program started for the registration has ended; true when it exited with
    // status 0.
    bool WaitForExit(quint32 handle, int timeoutMs = WaitMs) const;
    // Ends each program it started that still runs: only its own children, by pid.
    void EndStartedPrograms() const;
    // Ends it with SIGTERM; its exit status, or -1 when it did not end normally.
    int Stop();

private:
    bool HasEnded(qint64 pid) const;

    QProcess process;
    const QString logPath;
};
