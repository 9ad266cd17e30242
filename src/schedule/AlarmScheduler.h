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
    // One more ring of the alarm at `moment`, beside its own registration, which stays as it is.
    void RegisterExtraRing(const Alarm& alarm, const DateTime& moment);
    // A snoozed alarm keeps its schedule; the snooze is one more ring where its next occurrence
    // is not the snoozed moment (a monthly alarm snoozed past midnight, say), so that nothing
    // that registers the alarm again can move the snooze.
    void ScheduleSnoozed(Alarm& alarm, const DateTime& moment);
    // The alarm with this handle has just rung: an occurrence before `notBefore` (the same
    // second) is not due again.
    void JustRang(quint32 handle, const DateTime& notBefore);

private:
    void RegisterAt(Alarm& alarm, const DateTime& moment);
    bool HasJustRung(const Alarm& alarm) const;
    DateTime Earliest(const Alarm& alarm) const; // where its next occurrence is sought from

    NotificationService& service;
    const Clock& clock;
    QString application;
    std::function<bool()> saveAlarms;
    quint32 rangHandle = 0;
    DateTime rangNotBefore;
};
