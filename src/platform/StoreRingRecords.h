// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/RegistrationStore.h"
#include "schedule/RingRecords.h"

#include <QString>

// The ring records in tindrel-scheduler's store, and what the process that started this one put
// in its environment. Of two processes that take the same ring exactly one gets it.
class StoreRingRecords : public RingRecords {
public:
    // Set by the daemon: the registration it started this process for.
    static constexpr const char* RegistrationVariable = "TINDREL_REGISTRATION";
    // Set by the daemon for a process started before its registration's time (PreparedWait): the
    // start instant it placed the registration at.
    static constexpr const char* PreparedVariable = "TINDREL_PREPARED";
    // Set by a process of the session that starts this one to ring a missed ring.
    static constexpr const char* MissedRingVariable = "TINDREL_MISSED_RING";

    // The current user's store ($XDG_STATE_HOME/tindrel/registrations/).
    StoreRingRecords();
    explicit StoreRingRecords(const QString& storeFolder);

    // A missed ring named goes before a registration named.
    RingLaunch Launch() const override;
    bool WaitUntilDue(const RingLaunch& launch) override;
    // A claim of an alarm's own registration (not of a snooze's extra ring, which names another
    // handle) keeps the occurrence as rung, for the clock going back.
    RingAnswer<LaunchClaim> Claim(const RingLaunch& launch) override;
    RingAnswer<QVector<MissedRing>> MissedRings() override;
    RingAnswer<QVector<quint32>> ChosenRings() override;
    RingAnswer<std::optional<KeptChoice>> TakeChosen(quint32 ring) override;
    RingAnswer<bool> KeepChoice(const KeptChoice& choice) override;
    RingAnswer<bool> MarkAnswered(quint32 ring, bool answered) override;
    RingAnswer<bool> Done(quint32 ring) override;
    RingAnswer<bool> KeepNotification(quint32 ring, quint32 id) override;

    // Hands this process's display variables to the daemon (through the store), which starts
    // every program with them and rings the missed rings again; for every start in the session.
    // A failure is logged: the daemon goes on with the display it knew.
    void HandOverSession();

private:
    RingAnswer<LaunchClaim> Taken(const Result<std::optional<Registration>>& taken,
                                  LaunchClaim::Outcome onFailure);
    LaunchClaim Noted(const Registration& ring);

    RegistrationStore store;
};
