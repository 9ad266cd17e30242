// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreRegistrations.h"

#include "WallTimeConversion.h"
#include "registrations/StoreFolder.h"

namespace {
// Carries the program's notification calls to a RegistrationStore and turns its Result answers
// into plain values. Triggers go in through ToRegistrationTrigger, and each answer comes back
// through Kept, which sets lastError on a failure and clears it on a success. So lastError speaks
// of the latest call alone and must be read before the next one.
RegistrationTrigger ToRegistrationTrigger(const NotificationTrigger& trigger) {
    return {trigger.application.toStdString(), trigger.arguments.toStdString(),
            ToWallTime(trigger.startTime)};
}
} // namespace

StoreRegistrations::StoreRegistrations() : store(StoreFolder::DefaultPath()) {}

StoreRegistrations::StoreRegistrations(const QString& storeFolder)
    : store(storeFolder.toStdString()) {}

quint32 StoreRegistrations::CreateNotification(const NotificationTrigger& trigger) {
    // The program creates each registration parked and moves it to its time next; that move
    // makes it durable, so the creation need not wait for the disk.
    const Result<std::uint32_t> created =
        store.Create(ToRegistrationTrigger(trigger), RegistrationStore::Durability::Later);
    return Kept(created) ? created.Value() : 0;
}

bool StoreRegistrations::UpdateNotification(quint32 handle, const NotificationTrigger& trigger) {
    // A batch of one; front() relies on UpdateMany answering one Result for each update.
    return UpdateNotifications({{handle, trigger}}).front();
}

QVector<bool> StoreRegistrations::UpdateNotifications(const QVector<Move>& moves) {
    std::vector<Registration> updates;
    for (const Move& move : moves)
        updates.push_back({move.handle, ToRegistrationTrigger(move.trigger)});
    QVector<bool> moved;
    QString firstError; // of a batch, the first failure says why
    for (const Result<Done>& updated : store.UpdateMany(updates)) {
        // Kept clears lastError at each success, so the first message is held apart: answers of
        // failure A, success, failure B leave A.
        moved.append(Kept(updated));
        if (firstError.isEmpty())
            firstError = lastError;
    }
    // An empty batch ends here too, with no error.
    lastError = firstError;
    return moved;
}

bool StoreRegistrations::NotificationExists(quint32 handle) {
    const Result<bool> exists = store.Exists(handle);
    // False stands for an absent registration and for a store failure alike; lastError tells them
    // apart.
    return Kept(exists) && exists.Value();
}

bool StoreRegistrations::CancelNotification(quint32 handle) {
    const Result<bool> cancelled = store.Cancel(handle);
    return Kept(cancelled) && cancelled.Value();
}

std::optional<DateTime> StoreRegistrations::LastRang(quint32 handle) {
    const Result<std::optional<RangRecord::Rang>> rang = store.LastRang(handle);
    if (!Kept(rang) || !rang.Value())
        return std::nullopt;
    return FromWallTime(rang.Value()->occurrence);
}

bool StoreRegistrations::ForgetRang(quint32 handle) {
    return Kept(store.ForgetRang(handle));
}
