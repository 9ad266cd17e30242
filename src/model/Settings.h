// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The user's settings; each process reads its own copy once at start.
struct Settings {
    qint32 confirmDelete = 1; // not 0: deleting an alarm asks first
    quint16 countSec = 60;    // seconds the reminder's sound plays
    quint16 countSecUp = 50;  // seconds of the volume rise; 0 = over countSec
    quint8 procFrom = 0;      // volume at the start of the rise, percent
    quint8 procTo = 100;      // volume at its end, percent
};
