// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenSaverInhibitor.h"

#include "DesktopIdentity.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcScreenSaver, "tindrel.screensaver")

namespace {
constexpr int AnswerMs = 2000;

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
    if (pending || cookie != 0 || !bus.isConnected())
        return;
    QDBusMessage call = Call(QStringLiteral("Inhibit"));
    call << DesktopIdentity::AppName() << reason;
    pending = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, AnswerMs));
    connect(pending.get(), &QDBusPendingCallWatcher::finished, this,
            &ScreenSaverInhibitor::OnFinished);
}

// The answer holds what it carries too, so it goes with the watcher, later here, where the
// watcher is still emitting.
void ScreenSaverInhibitor::OnFinished() {
    Take(*pending);
    pending.release()->deleteLater();
}

void ScreenSaverInhibitor::Take(const QDBusPendingCall& answer) {
    const QDBusPendingReply<uint> reply = answer;
    if (reply.isError())
        qCInfo(lcScreenSaver) << "no screen saver inhibitor:" << reply.error().message();
    else
        cookie = reply.value();
}

void ScreenSaverInhibitor::Release() {
    // Qt hands the answer to OnFinished from within the wait; where it would not, we do.
    if (pending)
        pending->waitForFinished();
    if (pending)
        OnFinished();
    if (cookie == 0)
        return;
    QDBusMessage call = Call(QStringLiteral("UnInhibit"));
    call << cookie;
    cookie = 0;
    const QDBusMessage answer = bus.call(call, QDBus::Block, AnswerMs);
    if (answer.type() == QDBusMessage::ErrorMessage)
        qCWarning(lcScreenSaver) << "screen saver inhibitor not released:" << answer.errorMessage();
}
