// SPDX-License-Identifier: GPL-3.0-or-later
#include "LeftNotifications.h"

#include "NotificationServer.h"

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

// Sent to the server's unique name rather than to the service, so that a server that took over
// the service between the look and the call never gets it either.
void LeftNotifications::Withdraw(const ShownNotification& notification) {
    if (notification.id == 0 || !bus.isConnected())
        return;
    const QString server = NotificationServer::Identity(bus);
    if (notification.server.isEmpty() || notification.server != server) {
        qCInfo(lcLeftNotification)
            << "the notification" << notification.id << "of a killed reminder is left: shown by"
            << (notification.server.isEmpty() ? QStringLiteral("an unknown server")
                                              : notification.server)
            << "where" << (server.isEmpty() ? QStringLiteral("no server") : server) << "serves now";
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        NotificationServer::UniqueName(server), QStringLiteral("/org/freedesktop/Notifications"),
        Service, QStringLiteral("CloseNotification"));
    call << uint(notification.id);
    pending.append(bus.asyncCall(call, AnswerMs));
    qCInfo(lcLeftNotification) << "closing the notification" << notification.id
                               << "of a killed reminder";
}
