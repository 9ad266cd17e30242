// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PendingDBusAnswer.h"

#include <QDBusConnection>
#include <QObject>

class QDBusPendingCall;

// Keeps the session's screen saver and screen lock away while held, through the desktop's screen
// saver service. Asked without waiting, so a slow service cannot stall a ring; without a session
// bus or the service nothing is held and nothing fails.
class ScreenSaverInhibitor : public QObject {
    Q_OBJECT

public:
    explicit ScreenSaverInhibitor(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenSaverInhibitor() override;

    void Hold(const QString& reason);
    // Waits for an answer still on its way and for the release itself, so that the service
    // hears of it before the process may end.
    void Release();
    bool Holds() const { return cookie != 0; }

private:
    void Take(const QDBusPendingCall& answer);

    QDBusConnection bus;
    PendingDBusAnswer pending;
    uint cookie = 0; // the service's number for our hold; 0 = none
};
