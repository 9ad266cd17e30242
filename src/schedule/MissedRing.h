// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShownNotification.h"
#include "model/DateTime.h"

#include <QString>

// A ring that waits to be rung: its program could not start or never claimed it, or its reminder
// ended before the user's choice was saved.
struct MissedRing {
    quint32 ring = 0;  // the registration's handle; the ring's name in the store
    QString arguments; // the alarm's handle as the registration was made with
    DateTime due;      // when it was to ring
    QString why;       // readable, from the store (English, for the log and the details)
    // A reminder showed it before it was missed: the Off of its Once alarm may be that reminder's
    // own, so it rings even though its alarm is off.
    bool shown = false;
    ShownNotification leftNotification = {}; // what its killed reminder left on screen
};
