// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <sys/types.h>

// One process, told apart from a later one that got the same pid: its pid and its start time
// (clock ticks after boot, as /proc/<pid>/stat gives it).
struct ProcessStamp {
    std::int64_t pid = 0;
    std::uint64_t since = 0;

    bool operator==(const ProcessStamp& other) const {
        return pid == other.pid && since == other.since;
    }
    // The calling process.
    static ProcessStamp Self();
    // Whether this very process still runs (a zombie counts as ended).
    bool Alive() const;
    // The start time of a running process; 0 when there is none of that pid.
    static std::uint64_t StartOf(pid_t pid);
};
