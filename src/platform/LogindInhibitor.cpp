// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogindInhibitor.h"

#include "DesktopIdentity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLogind, "tindrel.logind")

namespace {
constexpr int AnswerMs = 2000;
} // namespace

LogindInhibitor::LogindInhibitor(QDBusConnection bus) : bus(std::move(bus)) {}

LogindInhibitor::~LogindInhibitor() {
    Release();
}

void LogindInhibitor::Hold(const QString& reason) {
    if (pending || lock.isValid())
        return;
    if (!bus.isConnected()) {
        qCInfo(lcLogind) << "no system bus; the computer may sleep while ringing";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << DesktopIdentity::AppName() << reason
         << QStringLiteral("block");
    pending = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, AnswerMs));
    connect(pending.get(), &QDBusPendingCallWatcher::finished, this, &LogindInhibitor::OnFinished);
}

// The answer holds what it carries too, so it goes with the watcher, later here, where the
// watcher is still emitting.
void LogindInhibitor::OnFinished() {
    Take(*pending);
    pending.release()->deleteLater();
}

void LogindInhibitor::Take(const QDBusPendingCall& answer) {
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
    if (reply.isError())
        qCInfo(lcLogind) << "no sleep inhibitor:" << reply.error().message();
    else
        lock = reply.value();
}

void LogindInhibitor::Release() {
    // Qt hands the answer to OnFinished from within the wait; where it would not, we do.
    if (pending)
        pending->waitForFinished();
    if (pending)
        OnFinished();
    lock = QDBusUnixFileDescriptor();
}
