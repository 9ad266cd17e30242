// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PendingDBusAnswer.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>

class QDBusPendingCall;

// One critical desktop notification with actions, through the desktop's notification server,
// shown while it is wanted: Show() puts it up, Close() takes it down, and each action the user
// invokes on it is told by actionInvoked with the action's key. Plain text only: where the server
// reads markup in the body, the text is escaped. Asked without waiting, so a slow server cannot
// stall a ring; without a session bus or a server nothing shows and nothing fails.
class FreedesktopNotification : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    struct Action {
        QString key;
        QString label;
    };

    explicit FreedesktopNotification(QDBusConnection bus = QDBusConnection::sessionBus());
    ~FreedesktopNotification() override;

    void Show(const QString& summary, const QString& body, const QList<Action>& actions);
    // Waits for an answer still on its way and for the closing itself, so that the notification
    // does not outlive its use, nor the process.
    void Close();
    // Waits for the notification to reach the server and leaves it there, for the user to close.
    void Leave();

signals:
    void actionInvoked(const QString& key);
    // The server shows it, under this id.
    void shown(uint id);

private slots:
    // Only the server that numbered it speaks of it: another numbers its own the same.
    void OnActionInvoked(uint notification, const QString& key);
    void OnClosed(uint notification, uint reason);

private:
    void OnCapabilities(const QDBusPendingCall& answer);
    void OnNotified(const QDBusPendingCall& answer);
    void Notify(bool markup);
    bool Ours(uint notification) const;

    QDBusConnection bus;
    QString summary;
    QString body;
    QList<Action> actions;
    PendingDBusAnswer pending;
    uint id = 0;    // the server's number for it; 0 = not shown
    QString server; // the unique bus name of the server that numbered it
};
