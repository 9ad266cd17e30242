#include "XdoTool.h"

#include "ToolOutput.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QThread>

namespace {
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
    const QStringList search{QStringLiteral("search"),
                             QStringLiteral("--all"),
                             QStringLiteral("--onlyvisible"),
                             QStringLiteral("--pid"),
                             QString::number(pid),
                             QStringLiteral("--name"),
                             '^' + QRegularExpression::escape(title) + '$'};
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const std::optional<QByteArray> found = Run(search);
        if (found && !found->trimmed().isEmpty())
            return QString::fromLatin1(found->trimmed().split('\n').first());
        if (deadline.hasExpired())
            return {};
        QThread::msleep(PollMs);
    }
}

bool XdoTool::Type(const QString& window, const QStringList& keys) {
    if (!Run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}))
        return false;
    return Run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                           QString::number(KeyDelayMs)} +
               keys)
        .has_value();
}
