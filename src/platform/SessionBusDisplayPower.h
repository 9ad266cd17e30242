// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DisplayPower.h"

#include <QDBusConnection>

// Wakes the display as user input would: the desktop's screen saver service on the session bus
// is told of user activity, which unblanks the screen and restarts its idle time. Without a
// session bus or without the service there is no way, and nothing is sent.
class SessionBusDisplayPower : public DisplayPower {
public:
    explicit SessionBusDisplayPower(QDBusConnection bus = QDBusConnection::sessionBus());

    bool SupportsPowerOn() override;
    void PowerOn() override;

private:
    QDBusConnection bus;
};
