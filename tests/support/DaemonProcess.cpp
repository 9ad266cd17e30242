// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"

#include "WaitUntil.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>

namespace {
// The parent of a process, from /proc; 0 when it is gone.
qint64 ParentOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QByteArray text = stat.readAll();
    // Counting from the last parenthesis keeps the name out of the split: "345 (a b) S 12 1"
    // leaves "S 12 1", where field 1 is the parent, 12.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}
} // namespace

DaemonProcess::DaemonProcess(const QString& program, const QProcessEnvironment& environment,
                             QString logPath, const QStringList& arguments,
                             const QStringList& wrapper)
    : logPath(std::move(logPath)) {
    // With a wrapper, its first word is what gets started, and the daemon and its arguments become
    // the wrapper's arguments.
    const QStringList command = wrapper + QStringList{program} + arguments;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // The member is named explicitly because the parameter of the same name has been moved from.
    // Appending on both streams keeps them from overwriting each other in the one file.
    process.setStandardOutputFile(this->logPath, QIODevice::Append);
    process.setStandardErrorFile(this->logPath, QIODevice::Append);
}

DaemonProcess::~DaemonProcess() {
    // Must come while the daemon still runs, since its children are recognised by their parent. It
    // also spares Stop a long wait for programs that would not end by themselves.
    EndStartedPrograms();
    if (IsRunning())
        Stop();
}

bool DaemonProcess::Start() {
    Launch();
    return WaitUntilServing();
}

void DaemonProcess::Launch() {
    process.start();
}

bool DaemonProcess::WaitUntilServing() {
    return process.waitForStarted(WaitMs) && WaitForLog(QStringLiteral("serving "));
}

QString DaemonProcess::Log() const {
    QFile file(logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

int DaemonProcess::CountInLog(const QString& text) const {
    return int(Log().count(text));
}

bool DaemonProcess::WaitForLog(const QString& text, int count, int timeoutMs) const {
    return WaitUntil([&] { return CountInLog(text) >= count; }, timeoutMs,
                     [this] { return !IsRunning(); });
}

// "started registration 12 at 2030-01-01 07:00:00: "/…/tindrel" "12" (pid 345)"
qint64 DaemonProcess::StartedPid(quint32 handle) const {
    // The word after the number keeps handle 1 from matching registration 12, and the line end
    // keeps a half-written line from giving a shortened pid.
    const QRegularExpression started(
        QStringLiteral("started registration %1 at .* \\(pid (\\d+)\\)\\n").arg(handle));
    const QRegularExpressionMatch match = started.match(Log());
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Every start, the first ones and those of "started again (start 2): registration 12 at …".
QList<qint64> DaemonProcess::AllStartedPids() const {
    const QRegularExpression started(
        QStringLiteral("started (again \\(start \\d+\\): )?registration .* \\(pid (\\d+)\\)\\n"));
    QList<qint64> pids;
    for (const QRegularExpressionMatch& match : started.globalMatch(Log()))
        pids << match.captured(2).toLongLong();
    return pids;
}

// "pid 345 (registration 12) exited with status 0", or "... was ended by SIGKILL"
bool DaemonProcess::HasEnded(qint64 pid) const {
    // The blank and parenthesis after the number keep pid 34 from matching pid 345.
    const QRegularExpression ended(
        QStringLiteral("pid %1 \\(registration \\d+\\) (exited|was ended)").arg(pid));
    return Log().contains(ended);
}

bool DaemonProcess::WaitForExit(quint32 handle, int timeoutMs) const {
    const QString exited = QStringLiteral("(registration %1) exited with status 0").arg(handle);
    // Until the start is logged the pid is 0, which has no exit line, so this one wait covers both
    // start and end.
    return WaitUntil([&] { return HasEnded(StartedPid(handle)); }, timeoutMs) &&
           Log().contains(exited);
}

// A child that has ended but is not yet reaped keeps its pid, so the parent's check names
// exactly the program started, never another process that took its number.
void DaemonProcess::EndStartedPrograms() const {
    const qint64 daemon = Pid();
    for (const qint64 pid : AllStartedPids()) {
        // The check for 0 matters: a program that is gone has parent 0, which would equal the pid
        // of a daemon that is not running.
        if (daemon != 0 && !HasEnded(pid) && ParentOf(pid) == daemon)
            ::kill(pid_t(pid), SIGKILL);
    }
}

int DaemonProcess::WaitForEnd(int timeoutMs) {
    // waitForFinished returns false for a process that has already ended, so it is asked only
    // while the process runs.
    if (IsRunning() && !process.waitForFinished(timeoutMs))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void DaemonProcess::Kill() {
    process.kill();
    // Waiting lets QProcess collect the exit status, so no zombie is left.
    process.waitForFinished(WaitMs);
}

int DaemonProcess::Stop() {
    const auto allEnded = [this] {
        const QList<qint64> pids = AllStartedPids();
        return std::all_of(pids.begin(), pids.end(), [this](qint64 pid) { return HasEnded(pid); });
    };
    // Gives up early once the daemon has exited, as nobody is left to log the ends. With no
    // programs started the condition holds at once.
    WaitUntil(allEnded, WaitMs, [this] { return !IsRunning(); });
    process.terminate();
    if (!process.waitForFinished(WaitMs)) {
        Kill();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
