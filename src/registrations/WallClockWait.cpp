// SPDX-License-Identifier: GPL-3.0-or-later
#include "WallClockWait.h"

#include "SystemTimeZone.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>

namespace {
// Both rename directions and IN_CLOSE_WRITE are asked for, so a file renamed into place and one
// written over in place are both seen. IN_ONLYDIR and IN_DONT_FOLLOW make adding the watch fail
// for a plain file or a symbolic link.
constexpr unsigned StoreMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                               IN_DONT_FOLLOW;

// Level-triggered, as EPOLLET is not set: the epoll descriptor stays readable until the source has
// been read empty.
bool AddSource(int epollFd, int fd) {
    epoll_event source{};
    source.events = EPOLLIN;
    source.data.fd = fd;
    return epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &source) == 0;
}
} // namespace

Result<WallClockWait> WallClockWait::Open(FileDescriptor timer) {
    // errno still has to be the one from the call that made `timer`, so nothing may come between
    // the two.
    if (!timer.IsOpen())
        return Result<WallClockWait>::Failure(std::string("cannot make a timer: ") +
                                              std::strerror(errno));
    WallClockWait wait;
    wait.timer = std::move(timer);
    wait.inotify = FileDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    wait.ready = FileDescriptor(epoll_create1(EPOLL_CLOEXEC));
    if (!wait.inotify.IsOpen() || !wait.ready.IsOpen() ||
        !AddSource(wait.ready.Get(), wait.timer.Get()) ||
        !AddSource(wait.ready.Get(), wait.inotify.Get()))
        return Result<WallClockWait>::Failure(std::string("cannot watch for events: ") +
                                              std::strerror(errno));
    // This holds only the descriptor's number; `inotify` keeps the ownership and must stay open as
    // long as the watch is used.
    wait.zoneWatch = ZoneWatch(wait.inotify.Get());
    return Result<WallClockWait>::Success(std::move(wait));
}

Result<WallClockWait> WallClockWait::OnRealTime() {
    return Open(FileDescriptor(timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)));
}

std::vector<std::string> WallClockWait::WatchZone() {
    return zoneWatch.Arm();
}

Result<Done> WallClockWait::WatchStore(const std::string& folder) {
    if (storeWatch >= 0)
        inotify_rm_watch(inotify.Get(), storeWatch);
    // On failure this leaves -1, which TakeFileEvents() takes as no store watch.
    storeWatch = inotify_add_watch(inotify.Get(), folder.c_str(), StoreMask);
    if (storeWatch < 0)
        return Result<Done>::Failure("cannot watch " + folder + ": " + std::strerror(errno));
    return Result<Done>::Success({});
}

bool WallClockWait::Arm(std::optional<std::int64_t> instant) {
    // An all-zero it_value disarms the timer, so instant 0 does the same as nullopt. The zero
    // it_interval makes it fire once per arming, and an instant already past fires at once.
    itimerspec when{};
    if (instant)
        when.it_value.tv_sec = std::time_t(*instant);
    // Cancelled when the clock is set, so that a new "now" is looked at at once.
    return timerfd_settime(timer.Get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when,
                           nullptr) == 0;
}

WallClockWait::Events WallClockWait::Take() {
    Events events;
    TakeTimer(events);
    TakeFileEvents(events);
    return events;
}

WallClockWait::Events WallClockWait::Wait(int timeoutMs) {
    pollfd source{ready.Get(), POLLIN, 0};
    // An interrupted poll goes on to Take(), so the events may come back empty before the timeout.
    if (::poll(&source, 1, timeoutMs) < 0 && errno != EINTR) {
        Events events;
        events.failure = std::string("cannot wait for events: ") + std::strerror(errno);
        return events;
    }
    return Take();
}

void WallClockWait::TakeTimer(Events& events) {
    std::uint64_t expirations = 0;
    // A successful read also resets the expiration count; EAGAIN only means that the instant has
    // not come.
    if (::read(timer.Get(), &expirations, sizeof expirations) == sizeof expirations)
        events.due = true;
    else if (errno == ECANCELED)
        events.clockSet = true;
    else if (errno != EAGAIN)
        events.failure = std::string("cannot read the timer: ") + std::strerror(errno);
}

// The store's events are told one by one, as the daemon reads the one file that changed; the
// zone's only once, however many of its files changed.
void WallClockWait::TakeFileEvents(Events& events) {
    alignas(inotify_event) char buffer[16384];
    ssize_t length;
    while ((length = ::read(inotify.Get(), buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // `len` counts the name with its padding: a 16-byte header with `len` 16 moves on by
            // 32 bytes, and with `len` 0 by 16.
            at += sizeof(inotify_event) + event->len;
            // An overflow event carries the descriptor -1, so it is tested by its mask, ahead of
            // the match on storeWatch.
            if ((event->mask & IN_Q_OVERFLOW) || (storeWatch >= 0 && event->wd == storeWatch))
                events.store.push_back({event->len > 0 ? event->name : "", event->mask});
            else if (zoneWatch.Concerns(*event))
                events.zoneChanged = true;
        }
    }
    if (length < 0 && errno != EAGAIN)
        events.failure = std::string("cannot read file events: ") + std::strerror(errno);
    // Done after the queue is drained, so a burst of zone events costs one reload.
    if (events.zoneChanged) {
        SystemTimeZone::Reload();
        events.problems = WatchZone();
    }
}
