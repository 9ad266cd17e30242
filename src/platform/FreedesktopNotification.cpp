// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreedesktopNotification.h"

#include "DesktopIdentity.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotification, "tindrel.notification")

namespace {
constexpr int AnswerMs = 2000;
constexpr uchar Critical = 2;
constexpr int ServerDefaultTimeout = -1;

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}
} // namespace

FreedesktopNotification::FreedesktopNotification(QDBusConnection bus) : bus(std::move(bus)) {
    // Named by the server's well-known name, so only the server's own signals arrive.
    this->bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                      SLOT(OnActionInvoked(uint, QString)));
    this->bus.connect(Service, Path, Service, QStringLiteral("NotificationClosed"), this,
                      SLOT(OnClosed(uint, uint)));
}

FreedesktopNotification::~FreedesktopNotification() {
    Close();
}

// Whether the server reads the body as markup decides its escaping, so its capabilities come
// first, unless no character of the body would be escaped: a busy server (fifty rings at once)
// may not answer both calls in time.
void FreedesktopNotification::Show(const QString& summary, const QString& body,
                                   const QList<Action>& actions) {
    if (pending.Awaiting() || id != 0 || !bus.isConnected())
        return;
    this->summary = summary;
    this->body = body;
    this->actions = actions;
    if (body.toHtmlEscaped() == body) {
        Notify(false);
        return;
    }
    pending.Await(bus.asyncCall(Call(QStringLiteral("GetCapabilities")), AnswerMs),
                  [this](const QDBusPendingCall& answer) { OnCapabilities(answer); });
}

// A server that is there but too busy to answer in time (many rings at once) is told all the
// same, with the body escaped as for the servers of the common desktops, which read markup.
void FreedesktopNotification::OnCapabilities(const QDBusPendingCall& answer) {
    const QDBusPendingReply<QStringList> reply = answer;
    if (!reply.isError())
        Notify(reply.value().contains(QStringLiteral("body-markup")));
    else if (reply.error().type() == QDBusError::NoReply ||
             reply.error().type() == QDBusError::Timeout)
        Notify(true);
    else
        qCInfo(lcNotification) << "no notification server:" << reply.error().message();
}

void FreedesktopNotification::OnNotified(const QDBusPendingCall& answer) {
    const QDBusPendingReply<uint> reply = answer;
    if (reply.isError())
        qCWarning(lcNotification) << "notification not shown:" << reply.error().message();
    else {
        id = reply.value();
        server = reply.reply().service();
    }
    if (id != 0)
        emit shown(id);
}

void FreedesktopNotification::Notify(bool markup) {
    QStringList actionList;
    for (const Action& action : std::as_const(actions))
        actionList << action.key << action.label;
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(Critical)},
                            {QStringLiteral("desktop-entry"), DesktopIdentity::DesktopId()}};
    QDBusMessage call = Call(QStringLiteral("Notify"));
    call << DesktopIdentity::AppName() << uint(0) << DesktopIdentity::DesktopId() << summary
         << (markup ? body.toHtmlEscaped() : body) << actionList << hints << ServerDefaultTimeout;
    pending.Await(bus.asyncCall(call, AnswerMs),
                  [this](const QDBusPendingCall& answer) { OnNotified(answer); });
}

void FreedesktopNotification::Close() {
    // The capabilities' answer is followed by the notification itself, waited for too, so that
    // what the server shows can be closed.
    pending.Wait();
    if (id == 0)
        return;
    // To the server that numbered it: one that took over the service since numbers its own.
    QDBusMessage call =
        QDBusMessage::createMethodCall(server, Path, Service, QStringLiteral("CloseNotification"));
    call << id;
    id = 0;
    const QDBusMessage answer = bus.call(call, QDBus::Block, AnswerMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcNotification) << "notification not closed:" << answer.errorMessage();
}

void FreedesktopNotification::Leave() {
    pending.Wait();
    id = 0;
}

bool FreedesktopNotification::Ours(uint notification) const {
    return notification != 0 && notification == id && calledFromDBus() &&
           message().service() == server;
}

void FreedesktopNotification::OnActionInvoked(uint notification, const QString& key) {
    if (Ours(notification))
        emit actionInvoked(key);
}

// Closed by the user or the server: nothing to close at the end.
void FreedesktopNotification::OnClosed(uint notification, uint) {
    if (Ours(notification))
        id = 0;
}
