// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolOutput.h"

#include <QProcess>

namespace {
// Blocks the caller for up to ten seconds while a tool runs, and leaves a failed start to
// waitForFinished, which is false then too.
constexpr int ToolTimeoutMs = 10000;
} // namespace

std::optional<QByteArray> ToolOutput(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(ToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}
