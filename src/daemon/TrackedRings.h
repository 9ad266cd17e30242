// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TrackedRing.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/types.h>
#include <vector>

// The daemon's records, one per handle, in handle order. Beside them only an index from a
// started program's pid to its handle, for reaping: every fact is in the handle's record.
class TrackedRings {
public:
    struct Reaped {
        std::uint32_t handle = 0;
        TrackedRing::Purpose purpose = TrackedRing::Purpose::Registration;
    };

    // The handle's record, made when there is none yet.
    TrackedRing& Of(std::uint32_t handle);
    const TrackedRing* Find(std::uint32_t handle) const;
    // Forgets the handle's record once nothing is known of it.
    void Tidy(std::uint32_t handle);

    void AddChild(std::uint32_t handle, pid_t pid, TrackedRing::Purpose purpose);
    // The started program that ended, taken off its record; none for a pid the daemon did not
    // start.
    std::optional<Reaped> TakeChild(pid_t pid);

    // The handle whose taker (or prepared program) the pidfd watches; 0 for another fd.
    std::uint32_t TakerOf(int processFd) const;
    std::uint32_t PreparedOf(int processFd) const;
    // The pidfds of the takers and of the prepared programs, to poll.
    void AddTakerSources(std::vector<pollfd>& sources) const;
    void AddPreparedSources(std::vector<pollfd>& sources) const;

    std::size_t Count(const std::function<bool(const TrackedRing&)>& holds) const;
    std::map<std::uint32_t, TrackedRing>::iterator begin() { return records.begin(); }
    std::map<std::uint32_t, TrackedRing>::iterator end() { return records.end(); }

private:
    std::map<std::uint32_t, TrackedRing> records;
    std::map<pid_t, std::uint32_t> childHandles;
};
