// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MissedRingFailures.h"

#include <QString>

class LeftNotifications;
class RingRecords;

// Rings the missed rings from the session: one reminder of the program per ring, started as the
// daemon starts it, which takes the ring over (so that two processes never ring one). A
// notification a killed reminder of one left on screen is taken down first.
class MissedRingStarter {
public:
    MissedRingStarter(RingRecords& rings, LeftNotifications& left, QString executable);

    // Answers the rings it could not start a reminder for, or the store's reason when it could
    // not read them.
    MissedRingFailures StartAll();

private:
    RingRecords& rings;
    LeftNotifications& left;
    QString executable;
};
