// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// How this process came to run, as the process that started it said: by hand, or for one ring.
struct RingLaunch {
    enum Way {
        ByHand,        // by the user, or with a handle typed on the command line
        AtItsTime,     // by the daemon, as the registration fell due
        BeforeItsTime, // by the daemon a short lead before it, to ring at it (WaitUntilDue)
        Missed,        // by a process of the session, to ring a ring that was missed
    };
    Way way = ByHand;
    quint32 ring = 0; // the registration's handle, the ring's name in the store; 0 by hand
    // BeforeItsTime: the start instant the daemon placed the registration at (seconds since the
    // epoch); one placed elsewhere by now was changed since.
    qint64 placedFor = 0;
};
