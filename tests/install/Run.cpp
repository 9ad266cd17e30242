// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"

#include <QProcess>

namespace {
// Runs the program to its end and collects what it wrote. Run and RunApart differ only in the
// channel mode: merged, error text lands in output and errors stays empty.
Ran RunIn(QProcess::ProcessChannelMode mode, const QString& program, const QStringList& arguments,
          const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(mode);
    // A program that reads standard input gets end of file at once instead of waiting until the
    // time limit.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    // The wait also returns false when the program could not start. After kill(), the second wait
    // lets the process end before its remaining output is read and the QProcess is destroyed.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return {-1, process.readAll() + "\n(did not finish)", QByteArray()};
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, process.readAllStandardOutput(), process.readAllStandardError()};
}
} // namespace

Ran Run(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment, int timeoutMs) {
    return RunIn(QProcess::MergedChannels, program, arguments, environment, timeoutMs);
}

Ran RunApart(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment, int timeoutMs) {
    return RunIn(QProcess::SeparateChannels, program, arguments, environment, timeoutMs);
}
