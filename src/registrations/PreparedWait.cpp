// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreparedWait.h"

#include "NextDeadline.h"
#include "RealTime.h"
#include "RegistrationCodec.h"
#include "SystemTimeZone.h"
#include "WallClockWait.h"

#include <sys/inotify.h>

namespace {
// Its file changed, or the store's folder went, or events were lost.
bool Concerns(const WallClockWait::Events& events, const std::string& name) {
    for (const WallClockWait::StoreEvent& event : events.store)
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) || event.name == name)
            return true;
    return false;
}
} // namespace

PreparedWait::PreparedWait(const RegistrationStore& store, std::uint32_t handle,
                           std::int64_t preparedFor)
    : store(store), handle(handle), preparedFor(preparedFor) {}

bool PreparedWait::UntilDue() const {
    const Result<std::optional<Registration>> read = store.Read(handle);
    if (!read.Ok() || !read.Value())
        return false;
    // A change between the daemon's start of this process and its mark leaves no mark to tell it.
    const WallTime start = read.Value()->trigger.start;
    const std::int64_t placed = StartInstant(start, SystemTimeZone(), RealTimeSeconds());
    if (placed != preparedFor || !Ours(*read.Value(), start))
        return false;
    Result<WallClockWait> opened = WallClockWait::OnRealTime();
    if (!opened.Ok() || !opened.Value().WatchStore(store.Folder()).Ok())
        return false;
    WallClockWait& wait = opened.Value();
    // What cannot be watched of the zone leaves its change unseen, not the time.
    wait.WatchZone();
    // Watched before this second look, so that no change between the two goes unseen.
    if (!StillOurs(start))
        return false;
    const std::string name = RegistrationCodec::HandleName(handle);
    for (;;) {
        const std::int64_t now = RealTimeSeconds();
        const std::int64_t instant = StartInstant(start, SystemTimeZone(), now);
        if (instant <= now)
            return true;
        if (!wait.Arm(instant))
            return false;
        // A second past the instant at the latest, should the timer's wake be lost.
        const WallClockWait::Events events = wait.Wait(int((instant - now + 1) * 1000));
        if (!events.failure.empty() || (Concerns(events, name) && !StillOurs(start)))
            return false;
    }
}

bool PreparedWait::StillOurs(const WallTime& start) const {
    const Result<std::optional<Registration>> read = store.Read(handle);
    return read.Ok() && read.Value() && Ours(*read.Value(), start);
}

// Not changed, not started, and marked for no other process; the daemon's mark may come a moment
// after this process started.
bool PreparedWait::Ours(const Registration& registration, const WallTime& start) {
    return !registration.started && registration.trigger.start == start &&
           (!registration.prepared || *registration.prepared == ProcessStamp::Self());
}
