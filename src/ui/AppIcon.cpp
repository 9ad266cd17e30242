// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppIcon.h"

// The resource lives in a static library, so nothing would pull it into a program otherwise.
static void LoadIconResource() {
    Q_INIT_RESOURCE(icons);
}

QIcon AppIcon::Get() {
    LoadIconResource();
    return QIcon(QStringLiteral(":/icons/tindrel.svg"));
}
