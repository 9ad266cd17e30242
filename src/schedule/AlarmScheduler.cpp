// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlarmScheduler.h"

#include "NextOccurrence.h"
#include "model/Clock.h"

#include <utility>

namespace {
QString HandleText(quint32 handle) {
    return QString::number(qint32(handle));
}

// A registration is created before its handle is known, so before it can carry the handle as its
// arguments; until it is moved, it must not be able to fire.
NotificationTrigger Parked(const QString& application) {
    return {application, QString(), DateTime::FromFields(9999, 12, 31, 23, 59, 59)};
}
} // namespace

AlarmScheduler::AlarmScheduler(NotificationService& service, const Clock& clock,
                               QString application)
    : service(service), clock(clock), application(std::move(application)) {}

void AlarmScheduler::ScheduleAlarm(Alarm& alarm) {
    const bool rang = HasJustRung(alarm);
    RegisterAt(alarm, NextOccurrence(alarm, Earliest(alarm)));
    if (rang)
        rangHandle = alarm.handle; // it keeps its hold under a new handle
}

bool AlarmScheduler::HasJustRung(const Alarm& alarm) const {
    return rangHandle != 0 && alarm.handle == rangHandle;
}

DateTime AlarmScheduler::Earliest(const Alarm& alarm) {
    const DateTime now = Now();
    const DateTime earliest = HasJustRung(alarm) && now < rangNotBefore ? rangNotBefore : now;
    const DateTime floor = RangFloor(alarm);
    return earliest < floor ? floor : earliest;
}

// When the clock went back, an occurrence that rang shows again: it is not due a second time.
// Invalid (below every moment) when there is no floor.
DateTime AlarmScheduler::RangFloor(const Alarm& alarm) {
    if (alarm.handle == 0 || rescheduled.contains(alarm.handle))
        return DateTime::Invalid();
    const std::optional<DateTime> rang = service.LastRang(alarm.handle);
    if (!rang) {
        if (!service.LastError().isEmpty())
            rangError = service.LastError();
        return DateTime::Invalid();
    }
    // One the schedule no longer holds was of another time, day or month: a new alarm's.
    if (NextOccurrence(alarm, *rang) != *rang)
        return DateTime::Invalid();
    const DateTime floor = rang->AddSpan(0, 0, 0, 1);
    // More than a day ahead of the wall clock, the clock was set back by hand, which no zone does:
    // the alarm rings as if it had not rung, rather than not for that long.
    return Now().AddSpan(1, 0, 0, 0) < floor ? DateTime::Invalid() : floor;
}

void AlarmScheduler::Rescheduled(quint32 handle) {
    if (handle != 0)
        rescheduled.insert(handle);
}

void AlarmScheduler::RegisterAt(Alarm& alarm, const DateTime& moment) {
    if (!moment.IsValid()) {
        // A day and month that never meet: nothing can be registered, and an old registration
        // would ring at a moment the alarm no longer names.
        CancelRegistration(alarm.handle);
        return;
    }
    if (alarm.handle != 0 && !service.NotificationExists(alarm.handle)) {
        stale.insert(alarm.handle);
        alarm.handle = 0;
    }
    if (alarm.handle == 0)
        alarm.handle = CreateParked();
    if (alarm.handle != 0)
        pending.push_back({alarm.handle, {application, HandleText(alarm.handle), moment}});
}

// One reading of the clock for a whole change: every alarm is placed from the same moment, and a
// table of thousands costs one time-zone lookup.
DateTime AlarmScheduler::Now() {
    if (!changeNow)
        changeNow = clock.Now();
    return *changeNow;
}

quint32 AlarmScheduler::CreateParked() {
    const quint32 handle = service.CreateNotification(Parked(application));
    if (handle != 0)
        created.push_back(handle);
    else
        createError = service.LastError();
    return handle;
}

void AlarmScheduler::CancelRegistration(quint32 handle) {
    pending.push_back({handle, {}});
}

void AlarmScheduler::RegisterExtraRing(const Alarm& alarm, const DateTime& moment) {
    const quint32 extra = CreateParked();
    if (extra != 0)
        pending.push_back({extra, {application, HandleText(alarm.handle), moment}});
}

void AlarmScheduler::ScheduleSnoozed(Alarm& alarm, const DateTime& moment) {
    const DateTime next = NextOccurrence(alarm, Earliest(alarm));
    ScheduleAlarm(alarm);
    if (next != moment)
        RegisterExtraRing(alarm, moment);
}

void AlarmScheduler::JustRang(quint32 handle, const DateTime& notBefore) {
    rangHandle = handle;
    rangNotBefore = notBefore;
}

// Moves in a row go to the service together, which can make them durable at once; a
// cancellation between them keeps its place.
AlarmScheduler::Report AlarmScheduler::Commit() {
    Report report;
    QVector<NotificationService::Move> moves;
    const auto flush = [&] {
        if (moves.isEmpty())
            return;
        const QVector<bool> answers = service.UpdateNotifications(moves);
        for (int i = 0; i < moves.size(); ++i)
            report.moves[moves[i].handle] = answers.value(i);
        if (answers.contains(false))
            report.moveError = service.LastError();
        moves.clear();
    };
    for (const Move& move : pending) {
        if (!move.trigger.application.isEmpty()) {
            moves.append({move.handle, move.trigger});
            continue;
        }
        flush();
        Cancel(move.handle, report);
    }
    flush();
    for (const quint32 handle : std::as_const(rescheduled))
        if (!service.ForgetRang(handle))
            rangError = service.LastError();
    report.createError = std::exchange(createError, {});
    report.rangError = std::exchange(rangError, {});
    stale.clear();
    Forget();
    return report;
}

// Cancelling 0 or a stale handle is harmless, and the service answers false for it; only a
// reason tells a real failure.
void AlarmScheduler::Cancel(quint32 handle, Report& report) {
    if (!service.CancelNotification(handle) && !service.LastError().isEmpty())
        report.cancelError = service.LastError();
}

AlarmScheduler::Report AlarmScheduler::Abandon() {
    Report report;
    for (const quint32 handle : created)
        Cancel(handle, report);
    report.createError = std::exchange(createError, {});
    report.rangError = std::exchange(rangError, {});
    report.stale = std::exchange(stale, {});
    Forget();
    return report;
}

void AlarmScheduler::Forget() {
    pending.clear();
    created.clear();
    rescheduled.clear();
    changeNow.reset();
}
