// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogindInhibitor.h"

#include "DesktopIdentity.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>

// Hold sends the login manager an Inhibit call and returns at once; the answer arrives in Take,
// which keeps the file descriptor that is the lock, until Release or the destructor lets it go.
Q_LOGGING_CATEGORY(lcLogind, "tindrel.logind")

namespace {
constexpr int AnswerMs = 2000;
} // namespace

LogindInhibitor::LogindInhibitor(QDBusConnection bus) : bus(std::move(bus)) {}

LogindInhibitor::~LogindInhibitor() {
    Release();
}

void LogindInhibitor::Hold(const QString& reason) {
    // A request still on its way counts as held, so a second Hold sends nothing and its reason is
    // dropped.
    if (pending.Awaiting() || lock.isValid())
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
    pending.Await(bus.asyncCall(call, AnswerMs),
                  [this](const QDBusPendingCall& answer) { Take(answer); });
}

void LogindInhibitor::Take(const QDBusPendingCall& answer) {
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = answer;
    if (reply.isError())
        qCInfo(lcLogind) << "no sleep inhibitor:" << reply.error().message();
    else
        lock = reply.value();
}

void LogindInhibitor::Release() {
    // The wait comes before the clearing: an answer that reached Take afterwards would set the
    // lock again.
    pending.Wait();
    lock = QDBusUnixFileDescriptor();
}
