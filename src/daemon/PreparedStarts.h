// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/FileDescriptor.h"
#include "registrations/ProcessStamp.h"
#include "registrations/Registration.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <vector>

// The programs the daemon starts a short lead before their registration's start time, so that
// they are loaded and waiting when it comes: each is marked in its registration (prepared) and
// claims it at its second. Only the daemon's own program, the tindrel beside it, is started so;
// any other starts at its time. At most MaxPrepared wait at once; beyond that a registration
// starts at its time. One that ends, or that has not claimed its due registration Grace seconds
// after the time, leaves its start to the daemon, at once.
class PreparedStarts {
public:
    static constexpr std::size_t MaxPrepared = 8;
    static constexpr std::int64_t Grace = 2;
    // How long before its start time a registration's program is started: enough for the
    // program to load and build its dialog on a busy machine, with a margin.
    static constexpr std::int64_t DefaultLead = 3;
    // Closer to its time than this, a program starts at its time: a cold start is as quick.
    static constexpr std::int64_t MinimumMs = 1000;

    PreparedStarts();

    // Whether this registration's program may be started before its time (lead 0: none is).
    bool Prepares(const Registration& registration) const;
    std::int64_t Lead() const { return lead; }
    bool Full() const { return waiting.size() >= MaxPrepared; }
    // Whether a program was prepared for this start of the registration already: a start gets
    // one, so that one that dies leaves it to the daemon at its time.
    bool Tried(std::uint32_t handle, std::int64_t instant) const;
    void Tries(std::uint32_t handle, std::int64_t instant) { tried[handle] = instant; }
    void Add(std::uint32_t handle, const ProcessStamp& stamp, FileDescriptor process);
    // The waiting program the registration's mark names; null when there is none.
    const ProcessStamp* Of(std::uint32_t handle) const;
    // Forgets the program the registration no longer names (changed, cancelled, claimed,
    // started by the daemon); answers its stamp.
    std::optional<ProcessStamp> Drop(std::uint32_t handle);
    // The registration is gone: a later one of its handle may be prepared again.
    void Forget(std::uint32_t handle);

    // Due and left to its prepared program until Grace seconds after `now`; a second call keeps
    // the first bound.
    void LeaveDue(std::uint32_t handle, std::int64_t now);
    bool IsDue(std::uint32_t handle) const { return due.count(handle) != 0; }
    // The due ones whose programs did not claim them in time, taken back; `next` is lowered to
    // the earliest bound still ahead.
    std::vector<std::uint32_t> TakeOverdue(std::int64_t now, std::optional<std::int64_t>& next);

    // The waiting programs' pidfds, to poll.
    void AddSources(std::vector<pollfd>& sources) const;
    // The registration whose program the pidfd watched, now ended, forgotten; 0 for another fd.
    std::uint32_t Ended(int processFd);

private:
    struct Waiting {
        std::uint32_t handle = 0;
        ProcessStamp stamp;
        FileDescriptor process; // its pidfd, readable once it ended
    };

    std::int64_t lead = DefaultLead;
    std::string program; // the tindrel beside the daemon
    std::vector<Waiting> waiting;
    std::map<std::uint32_t, std::int64_t> tried; // the start instant a program was prepared for
    std::map<std::uint32_t, std::int64_t> due;   // handle: when the daemon takes the start back
};
