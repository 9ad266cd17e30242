// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartIndex.h"

#include <algorithm>

// Tracks start instants in two structures: `entries` finds a handle's instant, `order` sorts the
// pairs by time. While orderStale is false, `order` holds exactly one pair per entry, so Put
// removes the old pair before it adds the new one. While it is true, `order` stays empty and
// changes touch `entries` alone, until Next rebuilds it.
void StartIndex::Put(std::uint32_t handle, const WallTime& start, const TimeZone& zone,
                     std::int64_t now) {
    Remove(handle);
    const std::int64_t instant = StartInstant(start, zone, now);
    entries[handle] = Entry{start, instant};
    if (!orderStale)
        order.emplace(instant, handle);
}

bool StartIndex::Remove(std::uint32_t handle) {
    const auto found = entries.find(handle);
    if (found == entries.end())
        return false;
    if (!orderStale)
        order.erase({found->second.instant, handle});
    entries.erase(found);
    return true;
}

void StartIndex::Clear() {
    entries.clear();
    order.clear();
    orderStale = true;
}

void StartIndex::PlaceAll(const TimeZone& zone, std::int64_t now) {
    for (auto& [handle, entry] : entries)
        entry.instant = StartInstant(entry.start, zone, now);
    order.clear();
    orderStale = true;
}

// Due handles are reported but not removed, so they come again until Remove or a later Put. With
// instants 100, 200 and 300 and `now` 200, the first two are due and `next` is 300.
Deadline StartIndex::Next(std::int64_t now) {
    if (orderStale) {
        std::vector<std::pair<std::int64_t, std::uint32_t>> sorted;
        sorted.reserve(entries.size());
        for (const auto& [handle, entry] : entries)
            sorted.emplace_back(entry.instant, handle);
        std::sort(sorted.begin(), sorted.end());
        for (const auto& item : sorted)
            order.emplace_hint(order.end(), item);
        orderStale = false;
    }
    Deadline deadline;
    auto at = order.begin();
    for (; at != order.end() && at->first <= now; ++at)
        deadline.due.push_back(at->second);
    if (at != order.end())
        deadline.next = at->first;
    return deadline;
}

std::optional<std::int64_t> StartIndex::InstantOf(std::uint32_t handle) const {
    const auto found = entries.find(handle);
    if (found == entries.end())
        return std::nullopt;
    return found->second.instant;
}
