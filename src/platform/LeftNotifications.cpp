// SPDX-License-Identifier: GPL-3.0-or-later
#include "LeftNotifications.h"

#include <QDBusMessage>
#include <QLoggingCategory>

// Sends a close request for each id without waiting and keeps the pending calls. The destructor
// then waits for them in turn, which keeps the process alive until each is answered or has timed
// out.
Q_LOGGING_CATEGORY(lcLeftNotification, "tindrel.notification.left")

namespace {
// Milliseconds; this also bounds the wait in the destructor, since an unanswered call finishes
// with an error.
constexpr int AnswerMs = 2000;
const QString Service = QStringLiteral("org.freedesktop.Notifications");
} // namespace

LeftNotifications::LeftNotifications(QDBusConnection bus) : bus(std::move(bus)) {}

// A notification the user or the server closed meanwhile is answered with an error: nothing
// left to do.
LeftNotifications::~LeftNotifications() {
    for (QDBusPendingCall& call : pending) {
        call.waitForFinished();
        if (call.isError())
            qCInfo(lcLeftNotification) << "left notification not closed:" << call.error().message();
    }
}

void LeftNotifications::Withdraw(quint32 id) {
    if (id == 0 || !bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/Notifications"),
                                       Service, QStringLiteral("CloseNotification"));
    call << uint(id);
    // Kept even if the answer comes early: waitForFinished() then returns at once.
    pending.append(bus.asyncCall(call, AnswerMs));
    qCInfo(lcLeftNotification) << "closing the notification" << id << "of a killed reminder";
}
