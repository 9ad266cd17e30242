// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreNotificationService.h"

#include "registrations/PreparedWait.h"
#include "registrations/RealTime.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/StoreFolder.h"

#include <QLoggingCategory>
#include <ctime>

// Carries the program's notification calls to the registration store and turns the results back
// into handles, flags and claims. Kept() sets or clears lastError from a store answer, so the text
// belongs to the latest answer that went through it. ClaimLaunch() finds in the environment which
// ring this process was started for and remembers it in claimedHandle; FinishClaimedRing(),
// KeepNotification(), AnswerClaimedRing() and a KeepChoice() that names no ring act on that handle
// and so must come after it. Times go to and from the store as plain wall-clock fields.
Q_LOGGING_CATEGORY(lcStore, "tindrel.platform.store")

namespace {
DateTime FromWallTime(const WallTime& time) {
    return DateTime::FromFields(time.year, time.month, time.day, time.hour, time.minute,
                                time.second);
}

DateTime DueOf(const Registration& ring) {
    return FromWallTime(ring.trigger.start);
}

// KeepChoice() needs the empty result too: a choice without a snooze may carry an invalid moment,
// and FromRegistration() makes it invalid again by looking at the snooze flag, not at the fields.
WallTime ToWallTime(const DateTime& time) {
    if (!time.IsValid())
        return {};
    return {time.Year(), time.Month(), time.Day(), time.Hour(), time.Minute(), time.Second()};
}

RegistrationTrigger ToRegistrationTrigger(const NotificationTrigger& trigger) {
    // An invalid DateTime keeps the zero fields, which the store refuses.
    return {trigger.application.toStdString(), trigger.arguments.toStdString(),
            ToWallTime(trigger.startTime)};
}

// The ring must hold a choice, as it is dereferenced without a check.
KeptChoice FromRegistration(const Registration& ring) {
    const Registration::Choice& choice = *ring.choice;
    return {ring.handle,        choice.alarm,
            choice.snooze,      choice.once,
            choice.snoozeIndex, choice.snooze ? FromWallTime(choice.moment) : DateTime::Invalid()};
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
    // 0 means failure here and no registration in ClaimLaunch() and claimedHandle, so it can never
    // name a ring to finish.
    return Kept(created) ? created.Value() : 0;
}

bool StoreNotificationService::UpdateNotification(quint32 handle,
                                                  const NotificationTrigger& trigger) {
    // front() needs one answer for the one move, so UpdateMany must give a result for each update,
    // failed ones included.
    return UpdateNotifications({{handle, trigger}}).front();
}

QVector<bool> StoreNotificationService::UpdateNotifications(const QVector<Move>& moves) {
    std::vector<Registration> updates;
    for (const Move& move : moves)
        updates.push_back({move.handle, ToRegistrationTrigger(move.trigger)});
    QVector<bool> moved;
    QString firstError; // of a batch, the first failure says why
    // Kept() overwrites lastError at each answer, and a success clears it. With the answers "A"
    // failed, done, "B" failed, lastError goes "A", empty, "B", while firstError stays "A" and is
    // put back after the loop.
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
    // False also covers a store that could not be read; only then does LastError() hold a message.
    return Kept(exists) && exists.Value();
}

LaunchClaim StoreNotificationService::ClaimLaunch() {
    bool named = false;
    const uint missed = qEnvironmentVariable(MissedRingVariable).toUInt(&named);
    // An unset or non-numeric variable leaves named false, and 0 is no handle; either way the
    // launch is judged by TINDREL_REGISTRATION instead.
    if (named && missed != 0) {
        // Remembered before the outcome is known, so it stays set after a Repeat as well; whether
        // this process holds the ring is then for the store to answer.
        claimedHandle = missed;
        return TakeMissedRing(missed);
    }
    const uint handle = qEnvironmentVariable("TINDREL_REGISTRATION").toUInt(&named);
    if (!named || handle == 0)
        return {};
    claimedHandle = handle;
    if (IsPrepared()) {
        const Result<std::optional<Registration>> claimed = store.ClaimPrepared(handle);
        // A failure is a Repeat here, the opposite of the plain claim below: this process stays
        // silent, since the daemon still starts the program at the due time.
        if (!Kept(claimed) || !claimed.Value())
            return {LaunchClaim::Repeat, DateTime::Invalid()};
        return Noted(*claimed.Value());
    }
    // A failure rings without a due time and notes nothing as rung, a success without a
    // registration is a Repeat, and a success with one is Taken with its due time.
    const Result<std::optional<Registration>> claimed = store.Claim(handle);
    // On a failure the occurrence is ours to ring; a repeat that got here too rings once more at
    // worst. LastError() says why.
    if (!Kept(claimed))
        return {LaunchClaim::Taken, DateTime::Invalid()};
    if (!claimed.Value())
        return {LaunchClaim::Repeat, DateTime::Invalid()};
    leftNotification = claimed.Value()->notification;
    return Noted(*claimed.Value());
}

LaunchClaim StoreNotificationService::Noted(const Registration& ring) {
    LaunchClaim claim{LaunchClaim::Taken, DueOf(ring), ring.shown};
    // If registration 12 is a snooze's extra ring, its arguments name the alarm's handle, say 7,
    // so the claim returns here and no occurrence is noted under 12.
    if (ring.trigger.arguments != RegistrationCodec::HandleName(ring.handle))
        return claim;
    // This answer bypasses Kept(): a failed note goes into claim.problem, and lastError keeps the
    // state the successful claim left.
    const Result<Done> noted = store.NoteRang(ring.handle, {ring.trigger.start, RealTimeSeconds()});
    // It rings all the same; the reminder's output reaches the daemon's log.
    if (!noted.Ok()) {
        claim.problem = QString::fromStdString(noted.Message());
        qCWarning(lcStore) << "the ring of" << ring.handle
                           << "could not be noted as rung:" << claim.problem;
    }
    return claim;
}

std::optional<DateTime> StoreNotificationService::LastRang(quint32 handle) {
    const Result<std::optional<RangRecord::Rang>> rang = store.LastRang(handle);
    // Both a registration that has not rung and a failed read give nullopt; LastError() is empty
    // for the first.
    if (!Kept(rang) || !rang.Value())
        return std::nullopt;
    return FromWallTime(rang.Value()->occurrence);
}

bool StoreNotificationService::ForgetRang(quint32 handle) {
    return Kept(store.ForgetRang(handle));
}

// Only the variable's presence counts here, while WaitUntilDue() needs a number in it: with a
// non-numeric value this is true and the wait returns false at once.
bool StoreNotificationService::IsPrepared() {
    return qEnvironmentVariableIsSet(PreparedVariable);
}

bool StoreNotificationService::WaitUntilDue() const {
    bool named = false;
    bool placed = false;
    const uint handle = qEnvironmentVariable("TINDREL_REGISTRATION").toUInt(&named);
    const qint64 preparedFor = qEnvironmentVariable(PreparedVariable).toLongLong(&placed);
    return named && placed && handle != 0 && PreparedWait(store, handle, preparedFor).UntilDue();
}

bool StoreNotificationService::FinishClaimedRing() {
    // Without a claim the store is not asked, and lastError keeps what an earlier call left there.
    return claimedHandle != 0 && FinishRing(claimedHandle);
}

bool StoreNotificationService::KeepNotification(quint32 id) {
    if (claimedHandle == 0)
        return false;
    const Result<bool> kept = store.KeepNotification(claimedHandle, id);
    return Kept(kept) && kept.Value();
}

bool StoreNotificationService::AnswerClaimedRing(bool answered) {
    if (claimedHandle == 0)
        return false;
    const Result<bool> marked = store.RingAnswered(claimedHandle, answered);
    return Kept(marked) && marked.Value();
}

bool StoreNotificationService::FinishRing(quint32 handle) {
    const Result<bool> done = store.RingDone(handle);
    return Kept(done) && done.Value();
}

bool StoreNotificationService::KeepChoice(const KeptChoice& choice) {
    // Filled by position, so the order must stay that of the fields of Registration::Choice.
    Registration::Choice kept{choice.snooze, choice.alarm, choice.once, choice.snoozeIndex,
                              ToWallTime(choice.moment)};
    // With choice.ring 0 and claimedHandle 5 the choice goes to ring 5. With both 0 the store is
    // not asked, and a made-up "not done" answer takes the same path as a refusal.
    const quint32 ring = choice.ring != 0 ? choice.ring : claimedHandle;
    const Result<bool> done =
        ring != 0 ? store.KeepChoice(ring, kept) : Result<bool>::Success(false);
    // Kept() has just cleared lastError, as a refusal is no failure to it, so the reason must be
    // written after that call.
    if (Kept(done) && !done.Value())
        lastError = QStringLiteral("this process holds no ring of registration %1").arg(ring);
    return done.Ok() && done.Value();
}

QVector<quint32> StoreNotificationService::ChosenRings() {
    QVector<quint32> rings;
    const Result<RegistrationStore::Rings> found = store.MissedRings();
    if (!Kept(found))
        return rings;
    for (const Registration& ring : found.Value().chosen)
        rings.append(ring.handle);
    // The readable rings are returned even when others were not, so a filled list and a filled
    // lastError can come together. Of several problems only the first is told; MissedRings() does
    // the same.
    if (!found.Value().problems.empty())
        lastError = QString::fromStdString(found.Value().problems.front());
    return rings;
}

// claimedHandle is left alone, so the ring taken here is ended with FinishRing(ring), not with
// FinishClaimedRing().
std::optional<KeptChoice> StoreNotificationService::TakeChosenRing(quint32 ring) {
    const Result<std::optional<Registration>> taken = store.TakeChosen(ring);
    if (!Kept(taken) || !taken.Value())
        return std::nullopt;
    return FromRegistration(*taken.Value());
}

// Listing takes nothing: another process may take a ring between this call and TakeMissedRing(),
// which then answers Repeat.
QVector<StoreNotificationService::MissedRing> StoreNotificationService::MissedRings() {
    QVector<MissedRing> rings;
    const Result<RegistrationStore::Rings> found = store.MissedRings();
    if (!Kept(found))
        return rings;
    for (const Registration& ring : found.Value().missed)
        rings.append({ring.handle, QString::fromStdString(ring.trigger.arguments), DueOf(ring),
                      QString::fromStdString(ring.missed.value_or(std::string())), ring.shown,
                      ring.notification});
    if (!found.Value().problems.empty())
        lastError = QString::fromStdString(found.Value().problems.front());
    return rings;
}

// A failure is a Repeat here, unlike in the plain claim. Called directly, this does not set
// claimedHandle, so the caller must finish the ring by its handle.
LaunchClaim StoreNotificationService::TakeMissedRing(quint32 handle) {
    const Result<std::optional<Registration>> taken = store.TakeMissed(handle);
    if (!Kept(taken) || !taken.Value())
        return {LaunchClaim::Repeat, DateTime::Invalid()};
    leftNotification = taken.Value()->notification;
    return Noted(*taken.Value());
}

bool StoreNotificationService::HandOverSession() {
    return Kept(store.HandOverSession(SessionFile::FromEnvironment()));
}

bool StoreNotificationService::CancelNotification(quint32 handle) {
    const Result<bool> cancelled = store.Cancel(handle);
    return Kept(cancelled) && cancelled.Value();
}
