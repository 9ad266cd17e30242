// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/FileDescriptor.h"
#include "registrations/ProcessStamp.h"
#include "registrations/RingState.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// What the daemon knows of one handle: the state of its registration and of its ring record as
// the daemon last read or left them, and the processes it started or watches for them. A state
// changes only through Set, which logs each transition in one line, so that the journal tells a
// ring's life step by step.
class TrackedRing {
public:
    enum class File { Registration, Ring };
    // What a program the daemon started is for: the registration's start, its ring record's
    // start again, or the wait before the registration's time (prepared).
    enum class Purpose { Registration, Ring, Prepared };
    struct Child {
        pid_t pid = 0;
        Purpose purpose = Purpose::Registration;
    };
    // A process watched through its pidfd, which is readable once it ended; the stamp tells a
    // later process of the same pid apart.
    struct Watched {
        ProcessStamp stamp;
        FileDescriptor process;
    };
    // Due, but the store's lock did not come: what is tried again at the next event.
    enum class Blocked { No, Start, StartAgain };

    explicit TrackedRing(std::uint32_t handle) : handle(handle) {}

    RingState State(File file) const { return file == File::Ring ? ring : registration; }
    // Answers whether the state changed; setting the state a file has logs nothing.
    bool Set(File file, RingState state);
    // Nothing is known of the handle any more: the record may go.
    bool Idle() const;
    // Whether a program started for this purpose runs still.
    bool Runs(Purpose purpose) const;
    // Forgets the prepared program the registration no longer names (changed, cancelled,
    // claimed, started by the daemon) and its grace bound; answers its stamp.
    std::optional<ProcessStamp> DropPrepared();
    // The registration is gone: a later one of the handle may be prepared again.
    void ForgetPrepared();

    std::vector<Child> children;     // started and not yet reaped
    std::optional<Watched> taker;    // the live reminder that took the ring record
    std::optional<Watched> prepared; // the waiting program the registration's mark names
    // The start instant (seconds since the epoch) a program was prepared for: each start gets
    // one, so that one that dies leaves the start to the daemon at its time.
    std::optional<std::int64_t> preparedFor;
    // Due and left to its prepared program until then; the daemon takes the start back after.
    std::optional<std::int64_t> graceEnd;
    // Started, not claimed, and no program of ours runs for it: when to start it again.
    std::optional<std::int64_t> restartAt;
    // When to start the ring record (again): a missed one when the daemon starts, one whose
    // program exited without claiming it.
    std::optional<std::int64_t> ringRestartAt;
    Blocked blocked = Blocked::No;
    // Why the last start of its program failed, for the reason it is missed; empty when it did
    // not.
    std::string launchFailure;
    // How many of the ring's reminders ended unanswered, each counted once: the last one counted.
    int endedTakers = 0;
    ProcessStamp lastEndedTaker;

private:
    std::uint32_t handle;
    RingState registration = RingState::None;
    RingState ring = RingState::None;
};
