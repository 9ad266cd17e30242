// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreparedWait.h"

#include "FileDescriptor.h"
#include "NextDeadline.h"
#include "RealTime.h"
#include "RegistrationCodec.h"
#include "SystemTimeZone.h"
#include "ZoneWatch.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>

namespace {
// Waits on a real-time timer and an inotify descriptor until a registration's start time comes, or
// stops once the registration is no longer this process's to start. Each round places the start
// time afresh and arms the timer for it, so a wake by itself decides nothing: only the clock ends
// the wait with true. File events are drained after each wake and lead to a zone reload, another
// read of the registration, or both.
constexpr unsigned StoreMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool ArmAt(int timerFd, std::int64_t instant) {
    itimerspec when{};
    when.it_value.tv_sec = std::time_t(instant);
    // The time is absolute; when the clock is set, the cancel flag wakes the poll and makes the
    // timer's read fail with ECANCELED.
    return timerfd_settime(timerFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) ==
           0;
}

struct Events {
    bool registration = false; // its file changed, or the store's folder went
    bool zone = false;
};

// Reads until the non-blocking descriptor is empty and merges the events, so a burst of changes
// costs one look at the store. An overflowed queue counts as a change to the registration, since
// its event may be among those lost.
Events Drain(int inotifyFd, const std::string& name, const ZoneWatch& zoneWatch) {
    Events events;
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = ::read(inotifyFd, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // The length covers the name's padding and is 0 for an event on the watched folder
            // itself.
            at += sizeof(inotify_event) + event->len;
            if (zoneWatch.Concerns(*event))
                events.zone = true;
            else if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) ||
                     (event->len > 0 && name == event->name))
                events.registration = true;
        }
    }
    return events;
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
    const FileDescriptor timer(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
    const FileDescriptor inotify(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!timer.IsOpen() || !inotify.IsOpen() ||
        inotify_add_watch(inotify.Get(), store.Folder().c_str(), StoreMask) < 0)
        return false;
    // Shares the inotify descriptor, so one poll covers the store and the zone files; Drain tells
    // them apart.
    ZoneWatch zoneWatch(inotify.Get());
    zoneWatch.Arm();
    // Watched before this second look, so that no change between the two goes unseen.
    if (!StillOurs(start))
        return false;
    const std::string name = RegistrationCodec::HandleName(handle);
    for (;;) {
        // Read once a round, so that placing, comparing and the poll's bound use the same moment.
        const std::int64_t now = RealTimeSeconds();
        const std::int64_t instant = StartInstant(start, SystemTimeZone(), now);
        if (instant <= now)
            return true;
        if (!ArmAt(timer.Get(), instant))
            return false;
        pollfd sources[] = {{timer.Get(), POLLIN, 0}, {inotify.Get(), POLLIN, 0}};
        // A second past the instant at the latest, should the timer's wake be lost.
        const int bound = int((instant - now + 1) * 1000);
        if (::poll(sources, 2, bound) < 0 && errno != EINTR)
            return false;
        std::uint64_t expirations = 0;
        // A cancelled timer or one with nothing to read is no failure: the next round places and
        // arms it again.
        if (sources[0].revents && ::read(timer.Get(), &expirations, sizeof expirations) < 0 &&
            errno != ECANCELED && errno != EAGAIN)
            return false;
        if (!sources[1].revents)
            continue;
        const Events events = Drain(inotify.Get(), name, zoneWatch);
        if (events.zone) {
            // Reloaded before the next round, which would otherwise place the start by the old
            // zone rules.
            SystemTimeZone::Reload();
            zoneWatch.Arm();
        }
        // An event may be just the daemon's mark for this process, so the registration's content
        // decides.
        if (events.registration && !StillOurs(start))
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
