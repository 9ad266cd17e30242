/*
 * Keeps two views that must agree: `entries` finds an instant by handle, `order` sorts the
 * instants so that due ones stand first. PlaceAll works the instants out again from the stored
 * wall times. Next removes nothing, so a due handle is reported again until it is removed or
 * moved.
 */
#include "StartIndex.h"

void StartIndex::Put(std::uint32_t handle, const WallTime& start, const TimeZone& zone,
                     std::int64_t now) {
    // Must run while `entries` still holds the old instant, or a stale pair would stay in `order`.
    Remove(handle);
    const std::int64_t instant = StartInstant(start, zone, now);
    entries[handle] = Entry{start, instant};
    order.emplace(instant, handle);
}

bool StartIndex::Remove(std::uint32_t handle) {
    const auto found = entries.find(handle);
    if (found == entries.end())
        return false;
    order.erase({found->second.instant, handle});
    entries.erase(found);
    return true;
}

void StartIndex::Clear() {
    entries.clear();
    order.clear();
}

void StartIndex::PlaceAll(const TimeZone& zone, std::int64_t now) {
    order.clear();
    for (auto& [handle, entry] : entries) {
        entry.instant = StartInstant(entry.start, zone, now);
        order.emplace(entry.instant, handle);
    }
}

Deadline StartIndex::Next(std::int64_t now) const {
    Deadline deadline;
    auto at = order.begin();
    for (; at != order.end() && at->first <= now; ++at)
        deadline.due.push_back(at->second);
    if (at != order.end())
        deadline.next = at->first;
    return deadline;
}
