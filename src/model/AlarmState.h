// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// Stored as one byte; the file may hold any byte value, which the program keeps as it is.
enum AlarmState : quint8 {
    Off = 0,
    Once = 1,
    Always = 2,
};
