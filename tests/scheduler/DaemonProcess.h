#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// One tindrel-scheduler started by a test, with its standard error (and so the output of the
// programs it starts) collected. The destructor ends exactly this process if it still runs.
class DaemonProcess {
public:
    static constexpr int WaitMs = 20000; // generous: a loaded two-core machine

    // `wrapper`: a command that runs the daemon, such as setpriv with its options.
    explicit DaemonProcess(const QProcessEnvironment& environment,
                           const QStringList& arguments = {}, const QStringList& wrapper = {});
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    // Starts it and waits until it serves its store (true) or has exited (false).
    bool Start();
    // Starts it without waiting, and waits for it apart.
    void Launch();
    bool WaitUntilServing();
    bool WaitForLog(const QString& text, int count = 1, int timeoutMs = WaitMs);
    int CountInLog(const QString& text);
    QString Log();
    bool IsRunning() const { return process.state() != QProcess::NotRunning; }
    qint64 Pid() const { return process.processId(); }
    // Waits for it to exit by itself; its exit status, or -1 when it did not exit.
    int WaitForExit(int timeoutMs = WaitMs);
    // Ends it at once with SIGKILL, as a crash would, and reaps it.
    void Kill();
    // Waits until every program it started has been reaped, then ends it with SIGTERM; its exit
    // status.
    int Stop();

private:
    void Drain();

    QProcess process;
    QString log;
};
