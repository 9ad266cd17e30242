// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonKeeper.h"

#include "DataPaths.h"
#include "StoreProblem.h"
#include "registrations/DaemonLock.h"
#include "registrations/StoreFolder.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcDaemon, "tindrel.platform.daemon")

const char* const DaemonName = "tindrel-scheduler";
// A daemon that refuses its store exits within milliseconds; one that lived this long served.
constexpr qint64 ServedMs = 1000;
// A daemon may also end early for no fault of its own (killed just after it started): it is
// started again, until so many in a row ended early.
constexpr int MaxEarlyEnds = 3;

// Readable once the process has ended; through the system call, which every libc can reach.
int OpenPidFd(pid_t pid) {
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

QString FindDaemon(const QString& appExecutablePath) {
    const QFileInfo beside(DataPaths::FolderOf(appExecutablePath) + QLatin1String(DaemonName));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QLatin1String(DaemonName));
}
} // namespace

DaemonKeeper::DaemonKeeper(QString appExecutablePath)
    : appExecutablePath(std::move(appExecutablePath)), store(StoreFolder::DefaultPath()) {}

DaemonKeeper::~DaemonKeeper() {
    if (ended)
        ::close(int(ended->socket()));
}

void DaemonKeeper::KeepRunning() {
    const QString refused = StoreProblem::Describe(store);
    if (!refused.isEmpty()) {
        SetProblem(refused);
        return;
    }
    const pid_t holder = DaemonLock::Holder(store);
    if (holder > 0)
        Watch(holder);
    else if (!ended)
        Launch();
}

QString DaemonKeeper::Problem() const {
    return problem;
}

void DaemonKeeper::Launch() {
    const QString program = FindDaemon(appExecutablePath);
    if (program.isEmpty()) {
        qCWarning(lcDaemon) << "no" << DaemonName << "beside" << appExecutablePath << "or on PATH";
        SetProblem(tr("Напоминания не прозвенят: не удаётся запустить планировщик "
                      "tindrel-scheduler: программа не найдена"));
        return;
    }
    QProcess process;
    process.setProgram(program);
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        qCWarning(lcDaemon) << "cannot start" << program << ":" << process.errorString();
        SetProblem(NotStarted());
        return;
    }
    qCInfo(lcDaemon) << "started" << program << "pid" << pid;
    launched = pid;
    sinceLaunch.start();
    Watch(pid);
}

void DaemonKeeper::Watch(qint64 pid) {
    if (ended && watched == pid)
        return;
    if (ended)
        ::close(int(ended->socket()));
    ended.reset();
    watched = pid;
    const int fd = OpenPidFd(pid_t(pid));
    if (fd < 0) { // it has ended already
        OnEnded();
        return;
    }
    ended = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(ended.get(), &QSocketNotifier::activated, this, &DaemonKeeper::OnEnded);
    SetProblem({});
}

// The daemon we watched ended: another may serve already (one replaced it); otherwise one is
// started again, unless the ones just started could not serve, which they say on standard error.
void DaemonKeeper::OnEnded() {
    if (ended)
        ::close(int(ended->socket()));
    ended.reset();
    const bool endedEarly = watched == launched && sinceLaunch.elapsed() < ServedMs;
    earlyEnds = endedEarly ? earlyEnds + 1 : 0;
    watched = 0;
    const pid_t holder = DaemonLock::Holder(store);
    if (holder > 0) {
        Watch(holder);
        return;
    }
    const QString refused = endedEarly ? StoreProblem::Describe(store) : QString();
    if (!refused.isEmpty() || earlyEnds >= MaxEarlyEnds) {
        launched = 0;
        earlyEnds = 0;
        qCWarning(lcDaemon) << DaemonName << "ended at once; see its messages on standard error";
        SetProblem(refused.isEmpty() ? NotStarted() : refused);
        return;
    }
    qCInfo(lcDaemon) << DaemonName << "ended; starting it again";
    Launch();
}

void DaemonKeeper::SetProblem(const QString& text) {
    if (problem == text)
        return;
    problem = text;
    emit ProblemChanged();
}
