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

AlarmScheduler::Outcome AlarmScheduler::ScheduleAlarm(Alarm& alarm) {
    const bool rang = HasJustRung(alarm);
    const Outcome outcome = RegisterAt(alarm, NextOccurrence(alarm, Earliest(alarm)));
    if (rang)
        rangHandle = alarm.handle; // it keeps its hold under a new handle
    return outcome;
}

bool AlarmScheduler::HasJustRung(const Alarm& alarm) const {
    return rangHandle != 0 && alarm.handle == rangHandle;
}

DateTime AlarmScheduler::Earliest(const Alarm& alarm) {
    const DateTime now = Now();
    return HasJustRung(alarm) && now < rangNotBefore ? rangNotBefore : now;
}

AlarmScheduler::Outcome AlarmScheduler::RegisterAt(Alarm& alarm, const DateTime& moment) {
    if (!moment.IsValid()) {
        // A day and month that never meet: nothing can be registered, and an old registration
        // would ring at a moment the alarm no longer names.
        CancelNotification(alarm.handle);
        return Outcome::NeverOccurs;
    }
    if (alarm.handle != 0 && !service.NotificationExists(alarm.handle)) {
        stale.insert(alarm.handle);
        alarm.handle = 0;
    }
    if (alarm.handle == 0)
        alarm.handle = CreateParked();
    if (alarm.handle == 0)
        return Outcome::Failed; // the next ScheduleAlarm tries again
    pending.push_back({alarm.handle, {application, HandleText(alarm.handle), moment}});
    return Outcome::Registered;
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
    return handle;
}

void AlarmScheduler::CancelNotification(quint32 handle) {
    pending.push_back({handle, {}});
}

void AlarmScheduler::RegisterExtraRing(const Alarm& alarm, const DateTime& moment) {
    const quint32 extra = CreateParked();
    if (extra != 0)
        pending.push_back({extra, {application, HandleText(alarm.handle), moment}});
}

AlarmScheduler::Outcome AlarmScheduler::ScheduleSnoozed(Alarm& alarm, const DateTime& moment) {
    const DateTime next = NextOccurrence(alarm, Earliest(alarm));
    const Outcome outcome = ScheduleAlarm(alarm);
    if (next != moment)
        RegisterExtraRing(alarm, moment);
    return outcome;
}

void AlarmScheduler::JustRang(quint32 handle, const DateTime& notBefore) {
    rangHandle = handle;
    rangNotBefore = notBefore;
}

QHash<quint32, bool> AlarmScheduler::Commit() {
    QHash<quint32, bool> moved;
    for (const Move& move : pending) {
        if (move.trigger.application.isEmpty())
            service.CancelNotification(move.handle);
        else
            moved[move.handle] = service.UpdateNotification(move.handle, move.trigger);
    }
    pending.clear();
    created.clear();
    stale.clear();
    changeNow.reset();
    return moved;
}

QSet<quint32> AlarmScheduler::Abandon() {
    for (const quint32 handle : created)
        service.CancelNotification(handle);
    pending.clear();
    created.clear();
    changeNow.reset();
    return std::exchange(stale, {});
}
