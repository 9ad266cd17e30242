// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "schedule/ShownNotification.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QList>

// Takes down the desktop notifications that killed reminders left on screen, by the ids their
// ring records kept, each only by the server that numbered it: a number from a server that has
// gone since would close another program's notification on the next one. Asked without waiting, so
// that a slow server never delays a ring; the answers are awaited when the object ends, so that the
// process does not end before the server heard it. Without a session bus nothing is asked.
class LeftNotifications {
public:
    explicit LeftNotifications(QDBusConnection bus = QDBusConnection::sessionBus());
    ~LeftNotifications();
    LeftNotifications(const LeftNotifications&) = delete;
    LeftNotifications& operator=(const LeftNotifications&) = delete;

    // An id of 0 names none; one whose server is not known is left.
    void Withdraw(const ShownNotification& notification);

private:
    QDBusConnection bus;
    QList<QDBusPendingCall> pending;
};
