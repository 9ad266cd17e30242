// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A desktop notification as its server numbered it. Numbers start again with each server, so a
// number means that notification only to the server that gave it, which `server` names.
struct ShownNotification {
    quint32 id = 0; // 0: none
    QString server; // empty: not known, and then it is never taken down by another process
};
