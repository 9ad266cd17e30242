#include "SchedulerNotificationService.h"

#include "scheduler/StoreFolder.h"

#include <QDateTime>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcNotifications, "tindrel.platform.notifications")

RegistrationTrigger ToRegistrationTrigger(const NotificationTrigger& trigger) {
    const DateTime& start = trigger.startTime;
    RegistrationTrigger converted{
        trigger.application.toStdString(), trigger.arguments.toStdString(), {}};
    // An invalid DateTime keeps the zero fields, which the store refuses.
    if (start.IsValid())
        converted.start = {start.Year(), start.Month(),  start.Day(),
                           start.Hour(), start.Minute(), start.Second()};
    return converted;
}
} // namespace

SchedulerNotificationService::SchedulerNotificationService() : store(StoreFolder::DefaultPath()) {}

SchedulerNotificationService::SchedulerNotificationService(const QString& storeFolder)
    : store(storeFolder.toStdString()) {}

quint32 SchedulerNotificationService::CreateNotification(const NotificationTrigger& trigger) {
    const Result<std::uint32_t> created = store.Create(ToRegistrationTrigger(trigger));
    if (!created.Ok()) {
        qCWarning(lcNotifications).noquote() << created.Message().c_str();
        return 0;
    }
    return created.Value();
}

bool SchedulerNotificationService::UpdateNotification(quint32 handle,
                                                      const NotificationTrigger& trigger) {
    if (IsDue(handle)) {
        qCInfo(lcNotifications) << "registration" << handle << "is due; left for its ring";
        return true;
    }
    const Result<Done> updated = store.Update(handle, ToRegistrationTrigger(trigger));
    if (!updated.Ok())
        qCWarning(lcNotifications).noquote() << updated.Message().c_str();
    return updated.Ok();
}

bool SchedulerNotificationService::NotificationExists(quint32 handle) {
    const Result<bool> exists = store.Exists(handle);
    if (!exists.Ok())
        qCWarning(lcNotifications).noquote() << exists.Message().c_str();
    return exists.Ok() && exists.Value();
}

// A registration whose time has passed is the daemon's to start as soon as it runs (a plain
// start registers every alarm before the daemon it started got to a missed one); moving it to
// the next occurrence would lose that ring. Its program registers the alarm again once it rang.
bool SchedulerNotificationService::IsDue(quint32 handle) const {
    const Result<std::optional<Registration>> read = store.Read(handle);
    if (!read.Ok() || !read.Value() || read.Value()->started)
        return false;
    const WallTime& start = read.Value()->trigger.start;
    const QDateTime at(QDate(start.year, start.month, start.day),
                       QTime(start.hour, start.minute, start.second));
    return at.isValid() && at <= QDateTime::currentDateTime();
}

LaunchClaim SchedulerNotificationService::ClaimLaunch() {
    bool named = false;
    const uint handle = qEnvironmentVariable("TINDREL_REGISTRATION").toUInt(&named);
    if (!named || handle == 0)
        return {};
    const Result<std::optional<Registration>> claimed = store.Claim(handle);
    if (!claimed.Ok()) {
        // The occurrence is ours to ring; a repeat that got here too rings once more at worst.
        qCWarning(lcNotifications).noquote() << claimed.Message().c_str();
        return {LaunchClaim::Taken, {}};
    }
    if (!claimed.Value()) {
        qCInfo(lcNotifications) << "registration" << handle << "was claimed already";
        return {LaunchClaim::Repeat, {}};
    }
    const WallTime& start = claimed.Value()->trigger.start;
    return {LaunchClaim::Taken, DateTime::FromFields(start.year, start.month, start.day, start.hour,
                                                     start.minute, start.second)};
}

bool SchedulerNotificationService::CancelNotification(quint32 handle) {
    const Result<bool> cancelled = store.Cancel(handle);
    if (!cancelled.Ok())
        qCWarning(lcNotifications).noquote() << cancelled.Message().c_str();
    return cancelled.Ok() && cancelled.Value();
}
