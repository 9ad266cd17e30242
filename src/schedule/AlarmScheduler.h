#pragma once

#include "NotificationService.h"
#include "model/Alarm.h"

#include <functional>

class Clock;

// Turns an alarm's schedule into a registration that starts `application` with the alarm's
// handle at its next occurrence. A live registration is moved (one update, no save); otherwise a
// new one is created and the table saved before the update, so the file holds the handle first.
class AlarmScheduler {
public:
    AlarmScheduler(NotificationService& service, const Clock& clock, QString application,
                   std::function<bool()> saveAlarms);

    void ScheduleAlarm(Alarm& alarm);

private:
    NotificationService& service;
    const Clock& clock;
    QString application;
    std::function<bool()> saveAlarms;
};
