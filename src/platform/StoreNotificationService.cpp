// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreNotificationService.h"

#include "registrations/StoreFolder.h"

namespace {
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

DateTime DueOf(const Registration& ring) {
    const WallTime& start = ring.trigger.start;
    return DateTime::FromFields(start.year, start.month, start.day, start.hour, start.minute,
                                start.second);
}
} // namespace

StoreNotificationService::StoreNotificationService() : store(StoreFolder::DefaultPath()) {}

StoreNotificationService::StoreNotificationService(const QString& storeFolder)
    : store(storeFolder.toStdString()) {}

quint32 StoreNotificationService::CreateNotification(const NotificationTrigger& trigger) {
    // The program creates each registration parked and moves it to its time next; that move
    // makes it durable, so the creation need not wait for the disk.
    const Result<std::uint32_t> created =
        store.Create(ToRegistrationTrigger(trigger), RegistrationStore::Durability::Later);
    return Kept(created) ? created.Value() : 0;
}

bool StoreNotificationService::UpdateNotification(quint32 handle,
                                                  const NotificationTrigger& trigger) {
    return UpdateNotifications({{handle, trigger}}).front();
}

QVector<bool> StoreNotificationService::UpdateNotifications(const QVector<Move>& moves) {
    std::vector<Registration> updates;
    for (const Move& move : moves)
        updates.push_back({move.handle, ToRegistrationTrigger(move.trigger)});
    QVector<bool> moved;
    QString firstError; // of a batch, the first failure says why
    for (const Result<Done>& updated : store.UpdateMany(updates)) {
        moved.append(Kept(updated));
        if (firstError.isEmpty())
            firstError = lastError;
    }
    lastError = firstError;
    return moved;
}

bool StoreNotificationService::NotificationExists(quint32 handle) {
    const Result<bool> exists = store.Exists(handle);
    return Kept(exists) && exists.Value();
}

LaunchClaim StoreNotificationService::ClaimLaunch() {
    bool named = false;
    const uint missed = qEnvironmentVariable(MissedRingVariable).toUInt(&named);
    if (named && missed != 0) {
        claimedHandle = missed;
        return TakeMissedRing(missed);
    }
    const uint handle = qEnvironmentVariable("TINDREL_REGISTRATION").toUInt(&named);
    if (!named || handle == 0)
        return {};
    claimedHandle = handle;
    const Result<std::optional<Registration>> claimed = store.Claim(handle);
    // On a failure the occurrence is ours to ring; a repeat that got here too rings once more at
    // worst. LastError() says why.
    if (!Kept(claimed))
        return {LaunchClaim::Taken, DateTime::Invalid()};
    if (!claimed.Value())
        return {LaunchClaim::Repeat, DateTime::Invalid()};
    return {LaunchClaim::Taken, DueOf(*claimed.Value()), claimed.Value()->shown};
}

bool StoreNotificationService::FinishClaimedRing() {
    return claimedHandle != 0 && FinishRing(claimedHandle);
}

bool StoreNotificationService::FinishRing(quint32 handle) {
    const Result<bool> done = store.RingDone(handle);
    return Kept(done) && done.Value();
}

QVector<StoreNotificationService::MissedRing> StoreNotificationService::MissedRings() {
    QVector<MissedRing> rings;
    const Result<RegistrationStore::Rings> found = store.MissedRings();
    if (!Kept(found))
        return rings;
    for (const Registration& ring : found.Value().missed)
        rings.append({ring.handle, QString::fromStdString(ring.trigger.arguments), DueOf(ring),
                      QString::fromStdString(ring.missed.value_or(std::string())), ring.shown});
    if (!found.Value().problems.empty())
        lastError = QString::fromStdString(found.Value().problems.front());
    return rings;
}

LaunchClaim StoreNotificationService::TakeMissedRing(quint32 handle) {
    const Result<std::optional<Registration>> taken = store.TakeMissed(handle);
    if (!Kept(taken) || !taken.Value())
        return {LaunchClaim::Repeat, DateTime::Invalid()};
    return {LaunchClaim::Taken, DueOf(*taken.Value()), taken.Value()->shown};
}

bool StoreNotificationService::HandOverSession() {
    return Kept(store.HandOverSession(SessionFile::FromEnvironment()));
}

bool StoreNotificationService::CancelNotification(quint32 handle) {
    const Result<bool> cancelled = store.Cancel(handle);
    return Kept(cancelled) && cancelled.Value();
}
