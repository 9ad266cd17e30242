/*
 * Starts the scheduler program only when nobody holds the lock of the default store, and then
 * polls until the lock is taken. The lock decides both before and after the start, so the answer
 * does not depend on which process holds it. The process started is used only to end the wait
 * early when it has gone.
 */
#include "SchedulerDaemon.h"

#include "DataPaths.h"
#include "scheduler/DaemonLock.h"
#include "scheduler/StoreFolder.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace {
Q_LOGGING_CATEGORY(lcDaemon, "tindrel.platform.daemon")

const char* const DaemonName = "tindrel-scheduler";
// A daemon takes its lock within milliseconds; this much covers a loaded machine.
constexpr int StartTimeoutMs = 3000;
constexpr int CheckIntervalMs = 10;

// A copy beside the program wins over one on PATH, so an installation uses its own daemon. Empty
// when neither is found.
QString FindDaemon(const QString& appExecutablePath) {
    const QFileInfo beside(DataPaths::FolderOf(appExecutablePath) + QLatin1String(DaemonName));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QLatin1String(DaemonName));
}

bool DaemonRuns(const std::string& store) {
    return DaemonLock::Holder(store) != 0;
}
} // namespace

bool SchedulerDaemon::EnsureRunning(const QString& appExecutablePath) {
    const std::string store = StoreFolder::DefaultPath();
    if (DaemonRuns(store))
        return true;
    const QString program = FindDaemon(appExecutablePath);
    if (program.isEmpty()) {
        qCWarning(lcDaemon) << "no" << DaemonName << "beside" << appExecutablePath
                            << "or on PATH; alarms ring only while it runs";
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    // Detached, the daemon outlives both this QProcess object and the program.
    if (!process.startDetached(&pid)) {
        qCWarning(lcDaemon) << "cannot start" << program << ":" << process.errorString();
        return false;
    }
    qCInfo(lcDaemon) << "started" << program << "pid" << pid;
    const QDeadlineTimer deadline(StartTimeoutMs);
    // A daemon that refuses the store exits at once; there is no point waiting for it then.
    while (!DaemonRuns(store) && ::kill(pid_t(pid), 0) == 0 && !deadline.hasExpired())
        QThread::msleep(CheckIntervalMs);
    // Asked again because the wait also ends on a timeout or when the process has exited. If
    // another daemon won the lock meanwhile, ours may be gone and the answer is still true.
    const bool runs = DaemonRuns(store);
    if (!runs)
        qCWarning(lcDaemon) << program << "did not take the store" << store.c_str()
                            << "; see its messages on standard error";
    return runs;
}
