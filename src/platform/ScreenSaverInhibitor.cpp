// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenSaverInhibitor.h"

#include "DesktopIdentity.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcScreenSaver, "tindrel.screensaver")

namespace {
constexpr int AnswerMs = 2000;

// The service's name is also the name of its interface, hence its use twice.
QDBusMessage Call(const QString& method) {
    const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
    return QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          service, method);
}
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus) : bus(std::move(bus)) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    Release();
}

void ScreenSaverInhibitor::Hold(const QString& reason) {
    // One hold at a time: a second request would bring a second cookie, and only one can be kept
    // for the release.
    if (pending.Awaiting() || cookie != 0 || !bus.isConnected())
        return;
    QDBusMessage call = Call(QStringLiteral("Inhibit"));
    call << DesktopIdentity::AppName() << reason;
    // Returns at once. Until the answer arrives the cookie stays 0 and Holds() is false.
    pending.Await(bus.asyncCall(call, AnswerMs),
                  [this](const QDBusPendingCall& answer) { Take(answer); });
}

// An error, or a reply of another type than uint, leaves the cookie at 0, so a later Hold can ask
// again.
void ScreenSaverInhibitor::Take(const QDBusPendingCall& answer) {
    const QDBusPendingReply<uint> reply = answer;
    if (reply.isError())
        qCInfo(lcScreenSaver) << "no screen saver inhibitor:" << reply.error().message();
    else
        cookie = reply.value();
}

void ScreenSaverInhibitor::Release() {
    // Comes before the cookie is tested: an answer still on its way may bring a cookie that has to
    // be given back.
    pending.Wait();
    if (cookie == 0)
        return;
    QDBusMessage call = Call(QStringLiteral("UnInhibit"));
    call << cookie;
    // Cleared before the call, so the destructor does not release the same hold twice, even when
    // the service reports an error.
    cookie = 0;
    const QDBusMessage answer = bus.call(call, QDBus::Block, AnswerMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcScreenSaver) << "screen saver inhibitor not released:" << answer.errorMessage();
}
