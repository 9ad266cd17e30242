// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopIdentity.h"

#include <QGuiApplication>

QString DesktopIdentity::AppName() {
    return QStringLiteral("Tindrel");
}

// Read each time, so that it follows the desktop file name the program sets at its start.
QString DesktopIdentity::DesktopId() {
    const QString id = QGuiApplication::desktopFileName();
    return id.isEmpty() ? QStringLiteral("tindrel") : id;
}
