// SPDX-License-Identifier: GPL-3.0-or-later
#include "CountingRingRecords.h"

// Plays the ring records from values a test sets in advance and logs the calls as text. The onWait
// and onClaim hooks run after the call is logged but before the answer is read, so a test can
// change the answer from inside them. Choices pass from KeepChoice to TakeChosen through the
// chosen map.
bool CountingRingRecords::WaitUntilDue(const RingLaunch& launch) {
    calls << QStringLiteral("wait %1").arg(launch.ring);
    if (onWait)
        onWait();
    return dueComes;
}

RingAnswer<LaunchClaim> CountingRingRecords::Claim(const RingLaunch& launch) {
    calls << QStringLiteral("claim %1").arg(launch.ring);
    if (onClaim)
        onClaim();
    // A launch by hand gets an empty answer even when claimFailure is set.
    if (launch.way == RingLaunch::ByHand)
        return {};
    return {claim, claimFailure};
}

RingAnswer<std::optional<KeptChoice>> CountingRingRecords::TakeChosen(quint32 ring) {
    calls << QStringLiteral("take %1").arg(ring);
    if (!chosen.contains(ring))
        return {};
    // Taking removes the choice, so a second take for the same ring finds nothing.
    return {chosen.take(ring), QString()};
}

RingAnswer<bool> CountingRingRecords::KeepChoice(const KeptChoice& choice) {
    calls << QStringLiteral("keep %1").arg(choice.ring);
    // Noted before the failure check, so refused choices are listed too.
    kept << choice;
    if (!keepFailure.isEmpty())
        return {false, keepFailure};
    chosen.insert(choice.ring, choice);
    return {true, QString()};
}

RingAnswer<bool> CountingRingRecords::MarkAnswered(quint32 ring, bool answered) {
    calls << QStringLiteral("answered %1 %2").arg(ring).arg(answered ? "true" : "false");
    return {true, QString()};
}

RingAnswer<bool> CountingRingRecords::Done(quint32 ring) {
    calls << QStringLiteral("done %1").arg(ring);
    return {true, QString()};
}

RingAnswer<bool> CountingRingRecords::KeepNotification(quint32 ring, quint32 id) {
    calls << QStringLiteral("notification %1 %2").arg(ring).arg(id);
    return {true, QString()};
}
