#include "AlarmScheduler.h"

#include "NextOccurrence.h"
#include "model/Clock.h"

AlarmScheduler::AlarmScheduler(NotificationService& service, const Clock& clock,
                               QString application, std::function<bool()> saveAlarms)
    : service(service), clock(clock), application(std::move(application)),
      saveAlarms(std::move(saveAlarms)) {}

void AlarmScheduler::ScheduleAlarm(Alarm& alarm) {
    const DateTime next = NextOccurrence(alarm, clock.Now());
    if (!next.IsValid()) {
        // A day and month that never meet: nothing can be registered, and an old registration
        // would ring at a moment the alarm no longer names.
        service.CancelNotification(alarm.handle);
        return;
    }
    if (alarm.handle != 0 && !service.NotificationExists(alarm.handle))
        alarm.handle = 0;

    NotificationTrigger trigger{application, QString(), next};
    if (alarm.handle == 0) {
        alarm.handle = service.CreateNotification(trigger);
        saveAlarms();
        if (alarm.handle == 0)
            return; // the next ScheduleAlarm tries again
    }
    trigger.arguments = QString::number(qint32(alarm.handle));
    service.UpdateNotification(alarm.handle, trigger);
}
