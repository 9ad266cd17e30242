// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileDescriptor.h"
#include "Result.h"
#include "ZoneWatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A wait for an instant of the wall clock: an absolute timer that a clock set cancels, the time
// zone's files (ZoneWatch) and, when asked, the store's folder, behind one descriptor that is
// readable once something happened. Take() reads what did; Wait() blocks for it. A zone change is
// handled here: the zone's rules are read again and their files watched again before it is
// reported. Standard library and Linux calls only.
class WallClockWait {
public:
    struct StoreEvent {
        std::string name;   // empty for an event of the folder itself
        std::uint32_t mask; // inotify's; IN_Q_OVERFLOW when events were lost
    };
    struct Events {
        bool due = false;                  // the armed instant came
        bool clockSet = false;             // the clock was set: the timer was cancelled
        bool zoneChanged = false;          // and the zone is read and watched again
        std::vector<StoreEvent> store;     // in the order they came
        std::vector<std::string> problems; // what could not be watched again, for the log
        std::string failure;               // why the wait cannot go on; empty when it can

        // The timer holds its instant no longer: it is to be armed again.
        bool TimerEnded() const { return due || clockSet; }
    };

    WallClockWait() = default; // not open
    // `timer`: a non-blocking timerfd of CLOCK_REALTIME or CLOCK_REALTIME_ALARM.
    static Result<WallClockWait> Open(FileDescriptor timer);
    static Result<WallClockWait> OnRealTime();

    // Watches the files that hold the zone's rules now; answers what could not be watched.
    std::vector<std::string> WatchZone();
    const std::string& ZoneRulesFile() const { return zoneWatch.RulesFile(); }
    // Watches the store's folder itself, never a symbolic link in its place, in place of the one
    // watched before.
    Result<Done> WatchStore(const std::string& folder);

    // Arms the timer for `instant` (seconds since the epoch), or disarms it; a clock set is
    // reported either way. False with errno when the timer refused it.
    bool Arm(std::optional<std::int64_t> instant);

    int Fd() const { return ready.Get(); }
    // What happened since the last call, without blocking.
    Events Take();
    // Take() once something happened or `timeoutMs` passed.
    Events Wait(int timeoutMs);

private:
    void TakeTimer(Events& events);
    void TakeFileEvents(Events& events);

    FileDescriptor timer;
    FileDescriptor inotify;
    FileDescriptor ready; // epoll of the two
    ZoneWatch zoneWatch{-1};
    int storeWatch = -1;
};
