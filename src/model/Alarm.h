// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AlarmState.h"
#include "DateTime.h"

#include <QString>

class Clock;

// One alarm: a row of the list, an element of the alarm file and, through its handle, one
// registration with the notification service. Only the time of day of `time` is ever used.
// `day` 0 rings every day; `day` D with `month` 0 monthly; with `month` M yearly.
struct Alarm {
    Alarm(); // time = the system clock plus one minute
    explicit Alarm(const Clock& clock);

    quint32 handle = 0; // 0 = not registered
    quint8 state = Once;
    QString name = QStringLiteral("NewAlarm");
    QString text;
    DateTime time;
    quint8 month = 0;
    quint8 day = 0;
    QString file;
};
