// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "schedule/RingRecords.h"

#include <QMap>
#include <QStringList>
#include <functional>

// Ring records in memory that answer as the test sets them and record every call but the lists,
// in order, as text such as "wait 40", "claim 40", "answered 40 true", "keep 40", "done 40",
// "take 7", "notification 40 4242".
class CountingRingRecords : public RingRecords {
public:
    RingLaunch Launch() const override { return launch; }
    bool WaitUntilDue(const RingLaunch& launch) override;
    // `claim`, unless the launch was by hand.
    RingAnswer<LaunchClaim> Claim(const RingLaunch& launch) override;
    RingAnswer<QVector<MissedRing>> MissedRings() override { return {missed, QString()}; }
    RingAnswer<QVector<quint32>> ChosenRings() override { return {chosen.keys(), QString()}; }
    RingAnswer<std::optional<KeptChoice>> TakeChosen(quint32 ring) override;
    // Kept in `kept`, and among the chosen rings, unless `keepFailure` is set.
    RingAnswer<bool> KeepChoice(const KeptChoice& choice) override;
    RingAnswer<bool> MarkAnswered(quint32 ring, bool answered) override;
    RingAnswer<bool> Done(quint32 ring) override;
    RingAnswer<bool> KeepNotification(quint32 ring, quint32 id) override;

    QStringList calls;
    RingLaunch launch;
    bool dueComes = true;
    std::function<void()> onWait; // runs as the wait begins
    LaunchClaim claim{LaunchClaim::Taken, DateTime::Invalid()};
    QString claimFailure;
    std::function<void()> onClaim; // runs as the claim is made
    QVector<MissedRing> missed;
    QMap<quint32, KeptChoice> chosen; // choices that wait to be applied, by ring
    QList<KeptChoice> kept;           // what KeepChoice was asked to keep, in order
    QString keepFailure;
};
