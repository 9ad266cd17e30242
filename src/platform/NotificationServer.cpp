// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationServer.h"

#include <QDBusMessage>

namespace {
// Both are answered by the bus itself, never by a busy server.
constexpr int AnswerMs = 2000;
const QString Bus = QStringLiteral("org.freedesktop.DBus");

// Blocks the caller until the bus answers or AnswerMs has passed. An error, a timeout and a reply
// without arguments all give an empty string.
QString AskBus(const QDBusConnection& bus, const QString& method, const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(Bus, QStringLiteral("/org/freedesktop/DBus"), Bus, method);
    call.setArguments(arguments);
    const QDBusMessage answer = bus.call(call, QDBus::Block, AnswerMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return {};
    return answer.arguments().constFirst().toString();
}
} // namespace

QString NotificationServer::Identity(const QDBusConnection& bus) {
    if (!bus.isConnected())
        return {};
    const QString owner = AskBus(bus, QStringLiteral("GetNameOwner"),
                                 {QStringLiteral("org.freedesktop.Notifications")});
    // Without an owner the second question is spared, so the wait is at most two timeouts, 4000
    // ms.
    const QString id = owner.isEmpty() ? QString() : AskBus(bus, QStringLiteral("GetId"), {});
    return id.isEmpty() ? QString() : owner + QLatin1Char('@') + id;
}

QString NotificationServer::UniqueName(const QString& identity) {
    // Takes what stands before the first @, so ":1.42@ab12" gives ":1.42" and an empty identity
    // gives an empty name.
    return identity.section(QLatin1Char('@'), 0, 0);
}
