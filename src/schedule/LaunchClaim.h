// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShownNotification.h"
#include "model/DateTime.h"

#include <QString>

// What a reminder learns when it takes over the ring that started it. The daemon keeps a started
// registration until its program claims it, so that nothing re-registers the alarm meanwhile and
// a start lost to a crash is made again; a second start for the same occurrence finds it claimed
// already.
struct LaunchClaim {
    enum Outcome {
        ByHand, // not started by the daemon (a handle typed on the command line)
        Taken,  // this process rings the occurrence that fell due at `due`
        Repeat, // already claimed, or cancelled meanwhile: nothing to ring
    };
    Outcome outcome = ByHand;
    DateTime due = DateTime::Invalid(); // invalid: not known
    // A reminder rang it before and ended unanswered: the Off of its alarm may be that reminder's.
    bool shownBefore = false;
    // Why the occurrence could not be noted as rung (it rings all the same); empty: it was.
    QString problem = QString();
    // The desktop notification a killed reminder of this ring left on screen.
    ShownNotification leftNotification = {};
};
