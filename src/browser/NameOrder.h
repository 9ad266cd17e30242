// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FolderEntry.h"

#include <QList>

// The order in which a desktop file manager shows names: by the system locale's collation,
// without regard to case, numbers by their value (Alarm2 before Alarm10). Names equal but for
// their case keep a fixed order between them.
class NameOrder {
public:
    static void Sort(QList<FolderEntry>& entries);
};
