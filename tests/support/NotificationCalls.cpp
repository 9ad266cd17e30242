// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationCalls.h"

namespace {
constexpr int WaitMs = 10000;
}

NotificationCalls::~NotificationCalls() {
    monitor.kill();
    monitor.waitForFinished(WaitMs);
}

bool NotificationCalls::Start() {
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--session"),
                   QStringLiteral("type='method_call',interface='org.freedesktop.Notifications'")});
    return monitor.waitForReadyRead(WaitMs); // it says when it listens
}

QStringList NotificationCalls::Of(const QString& member, const QString& text) {
    // Each read hands over only the new output, so it is added to what came before: a later
    // question still finds the earlier calls.
    printed += monitor.readAllStandardOutput();
    // The line break ends the name, so that asking for `Notify` does not also match a longer
    // member beginning with it.
    const QString name = QStringLiteral("member=%1\n").arg(member);
    QStringList calls;
    for (const QString& call : QString::fromUtf8(printed).split(QStringLiteral("method call")))
        if (call.contains(name) && call.contains(text))
            calls << call;
    return calls;
}
