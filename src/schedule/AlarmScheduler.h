// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NotificationService.h"
#include "model/Alarm.h"

#include <QHash>
#include <QSet>
#include <QString>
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
    // What a change did to the registrations, with the service's reasons where a step failed.
    struct Report {
        QHash<quint32, bool> moves; // each registration moved, or kept at its old time (false)
        QString moveError;          // why the last one that could not be moved was not
        QString createError;        // why a registration could not be created; empty: none failed
        QString cancelError;        // why a registration could not be cancelled
        // why the occurrence an alarm last rang could not be read or forgotten (it was
        // registered as if it had not rung)
        QString rangError;
        QSet<quint32> stale; // handles that name no registration but stay in the file (Abandon)
    };

    AlarmScheduler(NotificationService& service, const Clock& clock, QString application);

    // An alarm whose day and month never meet has its registration cancelled; one whose
    // registration cannot be created keeps the handle 0, and the next ScheduleAlarm tries again.
    void ScheduleAlarm(Alarm& alarm);
    void CancelRegistration(quint32 handle);
    // One more ring of the alarm at `moment`, beside its own registration, which stays as it is.
    void RegisterExtraRing(const Alarm& alarm, const DateTime& moment);
    // A snoozed alarm keeps its schedule; the snooze is one more ring where its next occurrence
    // is not the snoozed moment (a monthly alarm snoozed past midnight, say), so that nothing
    // that registers the alarm again can move the snooze.
    void ScheduleSnoozed(Alarm& alarm, const DateTime& moment);
    // The alarm with this handle has just rung: an occurrence before `notBefore` (the same
    // second) is not due again.
    void JustRang(quint32 handle, const DateTime& notBefore);

    // The alarm's time, day or month was changed: an occurrence it rang before is no floor for
    // it, in this change or later.
    void Rescheduled(quint32 handle);

    // A handle was created: the file must be saved before Commit().
    bool NeedsSave() const { return !created.empty(); }
    // Runs the moves and cancellations.
    Report Commit();
    // Removes the registrations created since the last Commit() and forgets the rest; the report
    // holds the handles found stale meanwhile, which their alarms keep in the file.
    Report Abandon();

private:
    struct Move {
        quint32 handle;
        NotificationTrigger trigger; // empty application: cancel
    };

    void RegisterAt(Alarm& alarm, const DateTime& moment);
    void Cancel(quint32 handle, Report& report);
    void Forget();
    quint32 CreateParked();
    bool HasJustRung(const Alarm& alarm) const;
    DateTime Earliest(const Alarm& alarm); // where its next occurrence is sought from
    DateTime RangFloor(const Alarm& alarm);
    DateTime Now();

    NotificationService& service;
    const Clock& clock;
    QString application;
    std::vector<Move> pending;
    std::vector<quint32> created;
    QSet<quint32> stale;
    QString createError;
    QString rangError;
    QSet<quint32> rescheduled;         // their floors are forgotten at Commit()
    std::optional<DateTime> changeNow; // the clock as this change first read it
    quint32 rangHandle = 0;
    DateTime rangNotBefore;
};
