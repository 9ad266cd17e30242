// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NotificationService.h"
#include "model/Alarm.h"

#include <QHash>
#include <QSet>
#include <optional>
#include <vector>

class Clock;

// Turns an alarm's schedule into a registration that starts `application` with the alarm's
// handle at its next occurrence. It works inside one change of the alarm file: a new handle is
// created parked (it cannot fire before it knows its handle), and every move and cancellation
// waits for Commit(), which runs after the file holding the new handles was saved. A save that
// fails is Abandon()ed, and the store is left as it was.
class AlarmScheduler {
public:
    enum class Outcome { Registered, NeverOccurs, Failed };

    AlarmScheduler(NotificationService& service, const Clock& clock, QString application);

    Outcome ScheduleAlarm(Alarm& alarm);
    void CancelNotification(quint32 handle);
    // One more ring of the alarm at `moment`, beside its own registration, which stays as it is.
    void RegisterExtraRing(const Alarm& alarm, const DateTime& moment);
    // A snoozed alarm keeps its schedule; the snooze is one more ring where its next occurrence
    // is not the snoozed moment (a monthly alarm snoozed past midnight, say), so that nothing
    // that registers the alarm again can move the snooze.
    Outcome ScheduleSnoozed(Alarm& alarm, const DateTime& moment);
    // The alarm with this handle has just rung: an occurrence before `notBefore` (the same
    // second) is not due again.
    void JustRang(quint32 handle, const DateTime& notBefore);

    // A handle was created: the file must be saved before Commit().
    bool NeedsSave() const { return !created.empty(); }
    // Runs the moves and cancellations; answers for each registration moved whether it could be
    // (one that could not keeps its old time).
    QHash<quint32, bool> Commit();
    // Removes the registrations created since the last Commit() and forgets the rest. Answers the
    // handles found stale meanwhile, which their alarms keep in the file: no registration has them.
    QSet<quint32> Abandon();

private:
    struct Move {
        quint32 handle;
        NotificationTrigger trigger; // empty application: cancel
    };

    Outcome RegisterAt(Alarm& alarm, const DateTime& moment);
    quint32 CreateParked();
    bool HasJustRung(const Alarm& alarm) const;
    DateTime Earliest(const Alarm& alarm); // where its next occurrence is sought from
    DateTime Now();

    NotificationService& service;
    const Clock& clock;
    QString application;
    std::vector<Move> pending;
    std::vector<quint32> created;
    QSet<quint32> stale;
    std::optional<DateTime> changeNow; // the clock as this change first read it
    quint32 rangHandle = 0;
    DateTime rangNotBefore;
};
