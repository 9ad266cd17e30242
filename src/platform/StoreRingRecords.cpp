// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreRingRecords.h"

#include "NotificationServer.h"
#include "WallTimeConversion.h"
#include "registrations/PreparedWait.h"
#include "registrations/RealTime.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/StoreFolder.h"

#include <QLoggingCategory>

// Tells a process which ring it was started for, then takes that ring from the RegistrationStore
// and keeps what becomes of it. Launch reads the environment, WaitUntilDue sits out a start before
// the time, and Claim goes through Taken and Noted to build the LaunchClaim. The later calls find
// the ring by its handle; MarkAnswered, Done and KeepNotification answer ring 0 without touching
// the store. Store failures travel as text in the RingAnswer, but one in noting a rung ring goes
// into the claim's problem, and one in handing over the session is only logged.
Q_LOGGING_CATEGORY(lcRings, "tindrel.platform.rings")

namespace {
// A failure carries an empty T, so look at the failure text before the value: a failed
// Result<bool> also reads as false.
template <typename T> RingAnswer<T> Answer(const Result<T>& result) {
    if (!result.Ok())
        return {T{}, QString::fromStdString(result.Message())};
    return {result.Value(), QString()};
}

QString NotOurs(quint32 ring) {
    return QStringLiteral("this process holds no ring of registration %1").arg(ring);
}

// The handle a variable holds; 0 when it holds none.
quint32 HandleIn(const char* variable) {
    bool named = false;
    // toUInt takes the whole text or nothing: "12" gives 12, while "12x", "-1", an empty or an
    // unset variable leave named false.
    const uint handle = qEnvironmentVariable(variable).toUInt(&named);
    return named ? handle : 0;
}

ShownNotification LeftOnScreen(const Registration& ring) {
    return {ring.notification, QString::fromStdString(ring.notificationServer)};
}

KeptChoice FromRegistration(const Registration& ring) {
    // Needs a ring that holds a choice, as the optional is dereferenced without a check.
    const Registration::Choice& choice = *ring.choice;
    return {ring.handle,        choice.alarm,
            choice.snooze,      choice.once,
            choice.snoozeIndex, choice.snooze ? FromWallTime(choice.moment) : DateTime::Invalid()};
}
} // namespace

StoreRingRecords::StoreRingRecords() : store(StoreFolder::DefaultPath()) {}

StoreRingRecords::StoreRingRecords(const QString& storeFolder) : store(storeFolder.toStdString()) {}

RingLaunch StoreRingRecords::Launch() const {
    // A missed handle that is unset, unreadable or 0 falls through to the registration variable.
    if (const quint32 missed = HandleIn(MissedRingVariable); missed != 0)
        return {RingLaunch::Missed, missed, 0};
    const quint32 handle = HandleIn(RegistrationVariable);
    if (handle == 0)
        return {};
    // Being set is what counts: an empty or unreadable value still means a start before the time,
    // with placedFor 0.
    if (!qEnvironmentVariableIsSet(PreparedVariable))
        return {RingLaunch::AtItsTime, handle, 0};
    // An instant that cannot be read places the registration nowhere: the wait ends at once.
    return {RingLaunch::BeforeItsTime, handle, qEnvironmentVariable(PreparedVariable).toLongLong()};
}

bool StoreRingRecords::WaitUntilDue(const RingLaunch& launch) {
    // The tests before PreparedWait short-circuit, so any other launch, or a placedFor of 0,
    // returns false without waiting.
    return launch.way == RingLaunch::BeforeItsTime && launch.ring != 0 && launch.placedFor > 0 &&
           PreparedWait(store, launch.ring, launch.placedFor).UntilDue();
}

RingAnswer<LaunchClaim> StoreRingRecords::Claim(const RingLaunch& launch) {
    switch (launch.way) {
    case RingLaunch::ByHand:
        return {};
    case RingLaunch::Missed:
        return Taken(store.TakeMissed(launch.ring), LaunchClaim::Repeat);
    case RingLaunch::BeforeItsTime:
        // What it could not claim it does not ring: the daemon then starts the program at the time.
        return Taken(store.ClaimPrepared(launch.ring), LaunchClaim::Repeat);
    case RingLaunch::AtItsTime:
        break;
    }
    // A start at its time counts as Taken even when the store fails, with the message beside it;
    // the other two ways answer Repeat, so that a failed claim does not ring.
    return Taken(store.Claim(launch.ring), LaunchClaim::Taken);
}

RingAnswer<LaunchClaim> StoreRingRecords::Taken(const Result<std::optional<Registration>>& taken,
                                                LaunchClaim::Outcome onFailure) {
    if (!taken.Ok())
        return {{onFailure, DateTime::Invalid()}, QString::fromStdString(taken.Message())};
    // No failure, yet nothing to take, as when another process got the ring first: Repeat,
    // whatever onFailure says.
    if (!taken.Value())
        return {{LaunchClaim::Repeat, DateTime::Invalid()}, QString()};
    return {Noted(*taken.Value()), QString()};
}

LaunchClaim StoreRingRecords::Noted(const Registration& ring) {
    LaunchClaim claim{LaunchClaim::Taken, FromWallTime(ring.trigger.start), ring.shown, QString(),
                      LeftOnScreen(ring)};
    // Registration 7 whose arguments are HandleName(7) is an alarm's own and is noted below.
    // Registration 9 whose arguments name 7 is a snooze's extra ring and returns here unnoted.
    if (ring.trigger.arguments != RegistrationCodec::HandleName(ring.handle))
        return claim;
    // The leading :: is needed, since inside this class Done names the method.
    const Result<::Done> noted =
        store.NoteRang(ring.handle, {ring.trigger.start, RealTimeSeconds()});
    // It rings all the same; the reminder's output reaches the daemon's log.
    if (!noted.Ok()) {
        claim.problem = QString::fromStdString(noted.Message());
        qCWarning(lcRings) << "the ring of" << ring.handle
                           << "could not be noted as rung:" << claim.problem;
    }
    return claim;
}

RingAnswer<QVector<MissedRing>> StoreRingRecords::MissedRings() {
    RingAnswer<QVector<MissedRing>> rings;
    const Result<RegistrationStore::Rings> found = store.MissedRings();
    if (!found.Ok())
        return {{}, QString::fromStdString(found.Message())};
    for (const Registration& ring : found.Value().missed)
        rings.value.append({ring.handle, QString::fromStdString(ring.trigger.arguments),
                            FromWallTime(ring.trigger.start),
                            QString::fromStdString(ring.missed.value_or(std::string())), ring.shown,
                            LeftOnScreen(ring)});
    // A problem does not empty the list: the rings found are returned beside the first problem's
    // text, so a failure here can come with values.
    if (!found.Value().problems.empty())
        rings.failure = QString::fromStdString(found.Value().problems.front());
    return rings;
}

RingAnswer<QVector<quint32>> StoreRingRecords::ChosenRings() {
    RingAnswer<QVector<quint32>> rings;
    // The store answers missed and chosen rings in one result; this asks it anew and reads only
    // the chosen ones.
    const Result<RegistrationStore::Rings> found = store.MissedRings();
    if (!found.Ok())
        return {{}, QString::fromStdString(found.Message())};
    for (const Registration& ring : found.Value().chosen)
        rings.value.append(ring.handle);
    if (!found.Value().problems.empty())
        rings.failure = QString::fromStdString(found.Value().problems.front());
    return rings;
}

RingAnswer<std::optional<KeptChoice>> StoreRingRecords::TakeChosen(quint32 ring) {
    const Result<std::optional<Registration>> taken = store.TakeChosen(ring);
    if (!taken.Ok())
        return {std::nullopt, QString::fromStdString(taken.Message())};
    // Nothing taken is not a failure: the value is empty and so is the failure text.
    if (!taken.Value())
        return {};
    return {FromRegistration(*taken.Value()), QString()};
}

RingAnswer<bool> StoreRingRecords::KeepChoice(const KeptChoice& choice) {
    // Ring 0 is a failure here, unlike in the calls below, because a choice without a ring to hold
    // it would otherwise vanish unreported.
    if (choice.ring == 0)
        return {false, NotOurs(0)};
    // The fields are positional and not in KeptChoice's order: snooze comes before alarm here,
    // after it in FromRegistration.
    const Registration::Choice kept{choice.snooze, choice.alarm, choice.once, choice.snoozeIndex,
                                    ToWallTime(choice.moment)};
    RingAnswer<bool> answer = Answer(store.KeepChoice(choice.ring, kept));
    // The store's plain false becomes a failure, so that the caller learns the choice was not
    // kept.
    if (!answer.Failed() && !answer.value)
        answer.failure = NotOurs(choice.ring);
    return answer;
}

RingAnswer<bool> StoreRingRecords::MarkAnswered(quint32 ring, bool answered) {
    if (ring == 0)
        return {};
    return Answer(store.RingAnswered(ring, answered));
}

RingAnswer<bool> StoreRingRecords::Done(quint32 ring) {
    if (ring == 0)
        return {};
    return Answer(store.RingDone(ring));
}

RingAnswer<bool> StoreRingRecords::KeepNotification(quint32 ring, quint32 id) {
    if (ring == 0)
        return {};
    // Asked now, a moment after the server numbered it: a server that restarted in that moment
    // is named in its place, and its notification of that number is then closed in error.
    const QString server = NotificationServer::Identity(QDBusConnection::sessionBus());
    return Answer(store.KeepNotification(ring, id, server.toStdString()));
}

void StoreRingRecords::HandOverSession() {
    const Result<bool> handed = store.HandOverSession(SessionFile::FromEnvironment());
    if (!handed.Ok())
        qCWarning(lcRings) << "the session could not be handed to the daemon:"
                           << QString::fromStdString(handed.Message());
}
