// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PreparedStarts.h"
#include "SessionChoice.h"
#include "TrackedRings.h"
#include "WakeTimer.h"
#include "registrations/FileDescriptor.h"
#include "registrations/RegistrationStore.h"
#include "registrations/StartIndex.h"
#include "registrations/SystemTimeZone.h"
#include "registrations/WallClockWait.h"
#include "registrations/WallTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The daemon's one thread. It keeps the store's start times in memory, sleeps until the
// earliest one or an event, starts what is due, and sleeps again; it never wakes on a schedule
// of its own. What to start is read again from the store when it is due. A started registration
// stays in the store until its program claims it; one left unclaimed (a crash lost its start, or
// its program exited without claiming it) is started again, see Usage.
class DaemonLoop {
public:
    explicit DaemonLoop(std::string storeFolder);

    // Runs until a stop signal or a refused store; answers the exit status.
    int Run();

private:
    bool Open();
    bool OpenStore();
    void RemoveStaleTemporaries();
    void Rescan();
    void Load(const std::string& name, bool announce, bool listedRegular = false);
    void Track(const Registration& registration, bool announce);
    void FollowPrepared(const Registration& registration);
    void PrepareSoon(std::int64_t now, std::optional<std::int64_t>& next);
    void Prepare(std::uint32_t handle, std::int64_t instant);
    void LeaveToPrepared(std::uint32_t handle, std::int64_t now);
    void OnPreparedEnded(int processFd);
    void ArmZoneWatch();
    void Evaluate();
    std::vector<std::uint32_t> TakeOverdue(std::int64_t now, std::optional<std::int64_t>& next);
    bool WaitsPrepared(std::uint32_t handle) const;
    void RetryBlocked();
    bool Blocked(std::uint32_t handle, bool again);
    void Start(std::uint32_t handle);
    void StartAgain(std::uint32_t handle);
    void Follow(std::uint32_t handle, const Result<RegistrationStore::Mark>& marked, bool announce);
    void Launch(const Registration& registration, bool ring = false);
    void AfterExit(std::uint32_t handle, bool ring);
    void Unclaimed(const Registration& registration);
    std::string WhyNotClaimed(std::uint32_t handle, int starts);
    void LoadRing(std::uint32_t handle, bool announce);
    void RestartMissed(const Registration& ring, bool announce);
    void Watch(std::uint32_t handle, const ProcessStamp& taker);
    void CountEnded(std::uint32_t handle, const ProcessStamp& taker);
    void MissTaken(std::uint32_t handle, const ProcessStamp& taker);
    void OnTakerEnded(int processFd);
    void StartRing(std::uint32_t handle);
    Registration WithCurrentProgram(Registration ring);
    void OnSessionHandedOver();
    SessionFile::Variables SessionForStart();
    void RingUnclaimed(const Registration& ring);
    void LogMissed(std::uint32_t handle, const std::string& line);
    bool Running(std::uint32_t handle, bool ring) const;
    void Arm(std::optional<std::int64_t> instant);
    void OnWallClock();
    void OnStoreEvents(const std::vector<WallClockWait::StoreEvent>& events);
    void OnStoreEvent(const WallClockWait::StoreEvent& event, bool& reopen, bool& rescan);
    void OnSignals();
    void ReapChildren();
    void Stop(int status);

    RegistrationStore store;
    SystemTimeZone zone;
    StartIndex starts;    // of those not started yet
    TrackedRings tracked; // what is known of each handle
    PreparedStarts prepared;
    bool sessionChanged = false;
    // Against which a handed-over session counts as newer; on the clock of file times.
    const timespec loopStart = SessionChoice::Now();
    const bool ownDisplay = SessionChoice::OwnDisplay();
    std::string sessionWhy; // the choice last logged
    std::string storeBusy;  // why the store's lock did not come in this round; empty when it did
    FileDescriptor folder;
    FileDescriptor instanceLock;
    WakeTimer timer; // what it answers; its timer is the wait's
    WallClockWait wait;
    FileDescriptor signals;
    // The wake-up the timer holds and that was logged, when timerHolds: until the timer fires,
    // the clock is set or the zone changes, an unchanged one is not set again.
    std::optional<std::int64_t> armed;
    bool timerHolds = false;
    std::optional<int> exitStatus;
};
