// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// The calls made to the desktop's notification server on the session bus, as dbus-monitor
// prints them, whoever makes them.
class NotificationCalls {
public:
    ~NotificationCalls();
    // Listening once it returns true.
    bool Start();
    // Each call of `member` whose printed arguments hold `text`, as printed.
    QStringList Of(const QString& member, const QString& text = QString());

private:
    QProcess monitor;
    QByteArray printed;
};
