// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrackedRings.h"

#include <algorithm>

namespace {
// The member pointer chooses which watched process is compared, so one search serves takers and
// prepared programs. It goes through the records in handle order and answers the first match. 0
// stands for no match, so a record under handle 0 could not be told from none.
std::uint32_t HandleWatching(const std::map<std::uint32_t, TrackedRing>& records, int processFd,
                             std::optional<TrackedRing::Watched> TrackedRing::*watched) {
    for (const auto& [handle, record] : records) {
        const std::optional<TrackedRing::Watched>& process = record.*watched;
        if (process && process->process.Get() == processFd)
            return handle;
    }
    return 0;
}

// Appends to the list and leaves what is already in it. The descriptors are only borrowed from the
// records: a record's Watched must stay in place until the poll is over. POLLIN is the event to
// wait for, since a pidfd becomes readable when its process ends.
void AddSources(const std::map<std::uint32_t, TrackedRing>& records,
                std::optional<TrackedRing::Watched> TrackedRing::*watched,
                std::vector<pollfd>& sources) {
    for (const auto& entry : records) {
        const std::optional<TrackedRing::Watched>& process = entry.second.*watched;
        // Records without such a process add no entry, so a position in the list says nothing
        // about the handle; the way back from a ready descriptor is TakerOf or PreparedOf.
        if (process)
            sources.push_back({process->process.Get(), POLLIN, 0});
    }
}
} // namespace

TrackedRing& TrackedRings::Of(std::uint32_t handle) {
    // The first argument is the map's key, the second goes to TrackedRing's constructor. A record
    // that exists is left as it is. References stay valid while other handles are added or erased,
    // until Tidy erases this one.
    return records.try_emplace(handle, handle).first->second;
}

// Makes no record, unlike Of, so a mere question leaves nothing behind to tidy up. The pointer is
// good until the record is erased.
const TrackedRing* TrackedRings::Find(std::uint32_t handle) const {
    const auto found = records.find(handle);
    return found == records.end() ? nullptr : &found->second;
}

// Call it after the last use of a reference to the record, and not on the element a loop over the
// records stands on, since erasing invalidates both. The pid index needs no cleaning here: Idle
// demands that no children are left, and TakeChild removes a pid from both places.
void TrackedRings::Tidy(std::uint32_t handle) {
    const auto found = records.find(handle);
    if (found != records.end() && found->second.Idle())
        records.erase(found);
}

// Enters the program twice: in the record, with its purpose, and in the index that leads from the
// pid back to the handle. TakeChild needs both entries to answer.
void TrackedRings::AddChild(std::uint32_t handle, pid_t pid, TrackedRing::Purpose purpose) {
    Of(handle).children.push_back({pid, purpose});
    childHandles[pid] = handle;
}

// Undoes AddChild: after AddChild(7, 4321, Ring), TakeChild(4321) answers handle 7 and Ring, and a
// second call answers nothing. The record stays even if this was the last thing known of it;
// dropping it is left to Tidy.
std::optional<TrackedRings::Reaped> TrackedRings::TakeChild(pid_t pid) {
    const auto indexed = childHandles.find(pid);
    if (indexed == childHandles.end())
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator it is read from.
    const std::uint32_t handle = indexed->second;
    childHandles.erase(indexed);
    std::vector<TrackedRing::Child>& children = Of(handle).children;
    const auto child =
        std::find_if(children.begin(), children.end(),
                     [pid](const TrackedRing::Child& entry) { return entry.pid == pid; });
    // The pid was indexed but the record does not list it, so there is no purpose to report. Its
    // index entry is gone by now all the same.
    if (child == children.end())
        return std::nullopt;
    // Built before the erase for the same reason: child points into the vector that is about to
    // close the gap.
    const Reaped reaped{handle, child->purpose};
    children.erase(child);
    return reaped;
}

// Looks among the takers only; the descriptor of a prepared program answers 0 here, and PreparedOf
// has to be asked for it.
std::uint32_t TrackedRings::TakerOf(int processFd) const {
    return HandleWatching(records, processFd, &TrackedRing::taker);
}

std::uint32_t TrackedRings::PreparedOf(int processFd) const {
    return HandleWatching(records, processFd, &TrackedRing::prepared);
}

void TrackedRings::AddTakerSources(std::vector<pollfd>& sources) const {
    AddSources(records, &TrackedRing::taker, sources);
}

void TrackedRings::AddPreparedSources(std::vector<pollfd>& sources) const {
    AddSources(records, &TrackedRing::prepared, sources);
}

// Asks the predicate once for each record, in handle order. The cast is there because count_if
// answers a signed number.
std::size_t TrackedRings::Count(const std::function<bool(const TrackedRing&)>& holds) const {
    return std::size_t(std::count_if(records.begin(), records.end(),
                                     [&holds](const auto& entry) { return holds(entry.second); }));
}
