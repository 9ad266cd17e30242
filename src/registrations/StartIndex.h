// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NextDeadline.h"
#include "TimeZone.h"
#include "WallTime.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

// The start instants of the registrations not started yet, by handle and in order of time, so
// that a change costs the same whatever the number of registrations. Each wall-clock start time
// is placed in the zone once, as it is put in; PlaceAll() places every one again, for when the
// zone or the clock changed. Pure: the zone and "now" (seconds since the epoch) come from the
// caller. After Clear() and PlaceAll() the order is built anew, sorted in one go, at the next
// Next(): much faster than a tree walk per registration when the whole store is read.
class StartIndex {
public:
    void Put(std::uint32_t handle, const WallTime& start, const TimeZone& zone, std::int64_t now);
    // Whether it held the handle.
    bool Remove(std::uint32_t handle);
    void Clear();
    void PlaceAll(const TimeZone& zone, std::int64_t now);
    std::size_t Size() const { return entries.size(); }

    // What is due at `now` and when the next start instant after it comes.
    Deadline Next(std::int64_t now);
    // Where the handle's start is placed; nullopt when it is not held.
    std::optional<std::int64_t> InstantOf(std::uint32_t handle) const;

private:
    struct Entry {
        WallTime start;
        std::int64_t instant = 0;
    };

    std::unordered_map<std::uint32_t, Entry> entries;
    std::set<std::pair<std::int64_t, std::uint32_t>> order; // (instant, handle)
    bool orderStale = false;                                // `order` is to be built from `entries`
};
