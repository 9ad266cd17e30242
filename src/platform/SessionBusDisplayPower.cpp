// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionBusDisplayPower.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDisplay, "tindrel.display")

namespace {
const QString Service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString Path = QStringLiteral("/org/freedesktop/ScreenSaver");
} // namespace

SessionBusDisplayPower::SessionBusDisplayPower(QDBusConnection bus) : bus(std::move(bus)) {}

// Asks the bus who is registered at this moment. A service the bus could start on demand but has
// not started counts as absent.
bool SessionBusDisplayPower::SupportsPowerOn() {
    if (!bus.isConnected() || bus.interface() == nullptr)
        return false;
    const bool registered = bus.interface()->isServiceRegistered(Service);
    if (!registered)
        qCInfo(lcDisplay) << "no screen saver service on the session bus";
    return registered;
}

// Sent without waiting: the ring must not stall on a slow desktop service.
void SessionBusDisplayPower::PowerOn() {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        Service, Path, Service, QStringLiteral("SimulateUserActivity"));
    // Success means only that the message was queued for sending. No reply is awaited, so an error
    // from the service itself does not show here.
    if (!bus.send(call))
        qCWarning(lcDisplay) << "cannot reach the screen saver:" << bus.lastError().message();
}
