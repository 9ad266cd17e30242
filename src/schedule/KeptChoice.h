// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"

// The user's answer to a ring, as the reminder applies it to the alarm file, and as the daemon
// keeps it in the ring's record when that file could not be saved, for the next process that can
// save to apply.
struct KeptChoice {
    quint32 ring = 0;  // the registration that rang; the ring's name in the store
    quint32 alarm = 0; // the alarm's handle in the file
    bool snooze = false;
    bool once = true; // the alarm was not an Always one
    int snoozeIndex = 0;
    DateTime moment = DateTime::Invalid(); // when the snooze rings
};
