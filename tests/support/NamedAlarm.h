// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Alarm.h"

// An alarm with a name, a state and its time, the rest as a new alarm has it.
inline Alarm NamedAlarm(const QString& name, quint8 state, const DateTime& at) {
    Alarm alarm;
    alarm.name = name;
    alarm.state = state;
    alarm.time = at;
    return alarm;
}
