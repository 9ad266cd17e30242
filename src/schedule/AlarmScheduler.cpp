#include "AlarmScheduler.h"

#include "NextOccurrence.h"
#include "model/Clock.h"

namespace {
QString HandleText(quint32 handle) {
    return QString::number(qint32(handle));
}

// A registration is created before its handle is known, so before it can carry the handle as its
// arguments; until the update gives it both, it must not be able to fire.
NotificationTrigger Unfinished(const QString& application) {
    return {application, QString(), DateTime::FromFields(9999, 12, 31, 23, 59, 59)};
}
} // namespace

AlarmScheduler::AlarmScheduler(NotificationService& service, const Clock& clock,
                               QString application, std::function<bool()> saveAlarms)
    : service(service), clock(clock), application(std::move(application)),
      saveAlarms(std::move(saveAlarms)) {}

void AlarmScheduler::ScheduleAlarm(Alarm& alarm) {
    const bool rang = HasJustRung(alarm);
    RegisterAt(alarm, NextOccurrence(alarm, Earliest(alarm)));
    if (rang)
        rangHandle = alarm.handle; // it keeps its hold under a new handle
}

bool AlarmScheduler::HasJustRung(const Alarm& alarm) const {
    return rangHandle != 0 && alarm.handle == rangHandle;
}

DateTime AlarmScheduler::Earliest(const Alarm& alarm) const {
    const DateTime now = clock.Now();
    return HasJustRung(alarm) && now < rangNotBefore ? rangNotBefore : now;
}

void AlarmScheduler::RegisterAt(Alarm& alarm, const DateTime& moment) {
    if (!moment.IsValid()) {
        // A day and month that never meet: nothing can be registered, and an old registration
        // would ring at a moment the alarm no longer names.
        service.CancelNotification(alarm.handle);
        return;
    }
    if (alarm.handle != 0 && !service.NotificationExists(alarm.handle))
        alarm.handle = 0;

    if (alarm.handle == 0) {
        alarm.handle = service.CreateNotification(Unfinished(application));
        saveAlarms();
        if (alarm.handle == 0)
            return; // the next ScheduleAlarm tries again
    }
    service.UpdateNotification(alarm.handle, {application, HandleText(alarm.handle), moment});
}

void AlarmScheduler::RegisterExtraRing(const Alarm& alarm, const DateTime& moment) {
    const quint32 extra = service.CreateNotification(Unfinished(application));
    if (extra != 0)
        service.UpdateNotification(extra, {application, HandleText(alarm.handle), moment});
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
