// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PendingDBusAnswer.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

class QDBusPendingCall;

// Keeps the computer from sleeping and from going idle while held: an inhibitor lock of the login
// manager ("sleep:idle", mode "block"), which lasts as long as we hold its file descriptor.
// Asked without waiting, so a slow service cannot stall a ring; without a system bus or a login
// manager nothing is held and nothing fails.
class LogindInhibitor : public QObject {
    Q_OBJECT

public:
    explicit LogindInhibitor(QDBusConnection bus = QDBusConnection::systemBus());
    ~LogindInhibitor() override;

    void Hold(const QString& reason);
    // Waits for an answer still on its way, so that no lock outlives the hold.
    void Release();
    bool Holds() const { return lock.isValid(); }

private:
    void Take(const QDBusPendingCall& answer);

    QDBusConnection bus;
    PendingDBusAnswer pending;
    QDBusUnixFileDescriptor lock;
};
