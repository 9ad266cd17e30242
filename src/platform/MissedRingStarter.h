// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class StoreNotificationService;

// Rings the missed rings from the session: one reminder of the program per ring, started as the
// scheduler starts it, which takes the ring over (so that two processes never ring one).
class MissedRingStarter {
public:
    MissedRingStarter(StoreNotificationService& store, QString executable);

    // Answers how many reminders it started.
    int StartAll();

private:
    StoreNotificationService& store;
    QString executable;
};
