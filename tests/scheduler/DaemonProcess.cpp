/*
 * Runs one scheduler daemon as a child process and follows it by the text it prints. The
 * constructor only prepares the command; Launch starts it, and Start also waits for the "serving "
 * line. Drain moves new output into log, which keeps what was read so far, so a wait or count also
 * finds text that came earlier.
 */
#include "DaemonProcess.h"

#include <QDeadlineTimer>

DaemonProcess::DaemonProcess(const QProcessEnvironment& environment, const QStringList& arguments,
                             const QStringList& wrapper) {
    const QStringList command =
        wrapper + QStringList{QStringLiteral(TINDREL_SCHEDULER_PATH)} + arguments;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
}

DaemonProcess::~DaemonProcess() {
    if (IsRunning()) {
        process.kill();
        process.waitForFinished(WaitMs);
    }
}

bool DaemonProcess::Start() {
    Launch();
    return WaitUntilServing();
}

bool DaemonProcess::WaitUntilServing() {
    return process.waitForStarted(WaitMs) && WaitForLog(QStringLiteral("serving "));
}

void DaemonProcess::Launch() {
    process.start();
}

bool DaemonProcess::WaitForLog(const QString& text, int count, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        Drain();
        if (log.count(text) >= count)
            return true;
        if (deadline.hasExpired() || !IsRunning())
            return false;
        // At least 1 ms, as a negative timeout would make Qt wait without end.
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

int DaemonProcess::CountInLog(const QString& text) {
    Drain();
    return int(log.count(text));
}

QString DaemonProcess::Log() {
    Drain();
    return log;
}

int DaemonProcess::WaitForExit(int timeoutMs) {
    if (IsRunning() && !process.waitForFinished(timeoutMs))
        return -1;
    Drain();
    // A daemon ended by a signal it did not handle gives -1 too, like one still running.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void DaemonProcess::Kill() {
    process.kill();
    process.waitForFinished(WaitMs);
}

int DaemonProcess::Stop() {
    // Two "started " lines need two exit lines before SIGTERM is sent; with none the wait ends at
    // once.
    WaitForLog(QStringLiteral("exited with status"), CountInLog(QStringLiteral("started ")));
    process.terminate();
    return WaitForExit();
}

void DaemonProcess::Drain() {
    log += QString::fromUtf8(process.readAll());
}
