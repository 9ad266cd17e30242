// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QString>

// Which server owns the desktop's notification service on a bus, told apart from any other:
// "<its unique name>@<the bus's id>". A server that restarts gets another unique name, and a new
// bus (a new login) may give out the same unique names again, but has another id.
class NotificationServer {
public:
    // Empty when no server owns the service or the bus does not answer in time.
    static QString Identity(const QDBusConnection& bus);
    // The unique name an identity holds: where a call for that very server goes.
    static QString UniqueName(const QString& identity);
};
