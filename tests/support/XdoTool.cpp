// SPDX-License-Identifier: GPL-3.0-or-later
#include "XdoTool.h"

#include "ToolOutput.h"
#include "WaitUntil.h"

#include <QRegularExpression>

namespace {
// Drives X windows with one blocking xdotool process a step, where nullopt means the step failed.
// WaitForWindow repeats a search until it prints a window id, and Type takes such an id.
constexpr int PollMs = 20;
constexpr int KeyDelayMs = 50;
} // namespace

std::optional<QByteArray> XdoTool::Run(const QStringList& arguments) {
    return ToolOutput(QStringLiteral("xdotool"), arguments);
}

bool XdoTool::DisplayAnswers() {
    return qEnvironmentVariableIsSet("DISPLAY") &&
           Run({QStringLiteral("getdisplaygeometry")}).has_value();
}

// xdotool's own --sync waits without end and looks only twice a second, hence the loop.
QString XdoTool::WaitForWindow(qint64 pid, const QString& title, int timeoutMs) {
    // --all asks for the pid and the name together. The name is a regular expression, so the title
    // is escaped and anchored, or a longer title containing it would match too.
    const QStringList search{QStringLiteral("search"),
                             QStringLiteral("--all"),
                             QStringLiteral("--onlyvisible"),
                             QStringLiteral("--pid"),
                             QString::number(pid),
                             QStringLiteral("--name"),
                             '^' + QRegularExpression::escape(title) + '$'};
    QString window;
    const auto found = [&] {
        // No output and a failed run both mean look again. Ids come one a line, and the first is
        // taken.
        const std::optional<QByteArray> windows = Run(search);
        if (windows && !windows->trimmed().isEmpty())
            window = QString::fromLatin1(windows->trimmed().split('\n').first());
        return !window.isEmpty();
    };
    WaitUntil(found, timeoutMs, nullptr, PollMs);
    return window;
}

bool XdoTool::Type(const QString& window, const QStringList& keys) {
    if (!Run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}))
        return false;
    // No window is named here, so the keys go to whichever has the focus; that is why a failed
    // focus step returns before this.
    return Run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                           QString::number(KeyDelayMs)} +
               keys)
        .has_value();
}
