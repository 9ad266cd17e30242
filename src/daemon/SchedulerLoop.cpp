// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerLoop.h"

#include "Launcher.h"
#include "Log.h"
#include "registrations/DaemonLock.h"
#include "registrations/NextDeadline.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/RegistrationFile.h"
#include "registrations/StoreFolder.h"
#include "registrations/StoreLock.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr unsigned StoreMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                               IN_DONT_FOLLOW;

// An unclaimed registration is started again this long after its program exited, until its
// program was started this many times; then it is dropped.
constexpr std::int64_t RestartDelay = 5;
constexpr int MaxStarts = 3;
// A temporary file of the store this old was left by a writer that was killed.
constexpr std::int64_t StaleTemporaryAge = 60;

std::int64_t Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

std::string LocalText(std::int64_t instant) {
    const std::time_t time = std::time_t(instant);
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
    return text;
}

sigset_t HandledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

std::string Describe(const Registration& registration) {
    return "registration " + std::to_string(registration.handle) + " at " +
           registration.trigger.start.ToText() + ": " +
           Log::Quoted(registration.trigger.application) + " " +
           Log::Quoted(registration.trigger.arguments);
}
} // namespace

SchedulerLoop::SchedulerLoop(std::string storeFolder) : store(std::move(storeFolder)) {}

int SchedulerLoop::Run() {
    if (!Open())
        return exitStatus.value_or(1);
    RemoveStaleTemporaries();
    Rescan();
    while (!exitStatus) {
        Evaluate();
        pollfd sources[] = {
            {timer.Fd().Get(), POLLIN, 0}, {inotify.Get(), POLLIN, 0}, {signals.Get(), POLLIN, 0}};
        if (::poll(sources, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            Log::Line(std::string("cannot wait for events: ") + std::strerror(errno));
            return 1;
        }
        // The cases: timer fired or clock set (the timer), store changed or time zone changed
        // (inotify), signal (a child exited, stop, hang-up). Each handler only takes note;
        // Evaluate() at the top of the loop starts whatever is due.
        if (sources[0].revents)
            OnTimer();
        if (sources[1].revents)
            OnFileEvents();
        if (sources[2].revents)
            OnSignals();
    }
    return *exitStatus;
}

bool SchedulerLoop::Open() {
    if (::chdir("/") != 0)
        Log::Line(std::string("cannot change to /: ") + std::strerror(errno));
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t handled = HandledSignals();
    sigprocmask(SIG_BLOCK, &handled, nullptr);
    signals = FileDescriptor(signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC));
    timer = WakeTimer::Create();
    inotify = FileDescriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!signals.IsOpen() || !timer.Fd().IsOpen() || !inotify.IsOpen()) {
        Log::Line(std::string("cannot set up: ") + std::strerror(errno));
        return false;
    }
    if (!timer.Wakes())
        Log::Line("cannot wake the computer from sleep: " + timer.WhyNot() +
                  "; start times that fall in a sleep start when the computer wakes");
    zoneWatch = ZoneWatch(inotify.Get());
    zoneWatch.Arm();
    return OpenStore();
}

bool SchedulerLoop::OpenStore() {
    Result<FileDescriptor> opened = StoreFolder::Open(store.Folder(), true);
    if (!opened.Ok()) {
        Log::Line("refused " + opened.Message() + "; nothing is started from it");
        return false;
    }
    folder = std::move(opened.Value());
    Result<FileDescriptor> locked = DaemonLock::Take(folder.Get(), store.Folder());
    if (!locked.Ok()) {
        Log::Line(locked.Message() + "; exiting");
        return false;
    }
    instanceLock = std::move(locked.Value());
    if (!DaemonLock::WriteNote(instanceLock.Get(),
                               "wakes the computer from sleep: " + timer.Answer()))
        Log::Line(store.Folder() + "/.daemon: " + std::strerror(errno));
    storeWatch = inotify_add_watch(inotify.Get(), store.Folder().c_str(), StoreMask);
    if (storeWatch < 0) {
        Log::Line("cannot watch " + store.Folder() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void SchedulerLoop::RemoveStaleTemporaries() {
    const Result<std::vector<std::string>> removed =
        store.RemoveStaleTemporaries(Now() - StaleTemporaryAge);
    if (!removed.Ok())
        Log::Line(removed.Message());
    else
        for (const std::string& name : removed.Value())
            Log::Line("removed " + store.Folder() + "/" + name +
                      ", a temporary file left by a writer that was stopped midway");
}

void SchedulerLoop::Rescan() {
    starts.Clear();
    const Result<std::vector<RegistrationStore::Listed>> listed = store.Listing();
    if (!listed.Ok()) {
        Log::Line(listed.Message());
        return;
    }
    for (const RegistrationStore::Listed& entry : listed.Value())
        Load(entry.name, false, entry.regular);
    Log::Line("serving " + store.Folder() + ": " + std::to_string(starts.Size()) +
              " registrations waiting, " + std::to_string(restarts.size()) +
              " not yet claimed; time zone rules from " +
              (zoneWatch.RulesFile().empty() ? std::string("TZ") : zoneWatch.RulesFile()));
}

void SchedulerLoop::Load(const std::string& name, bool announce, bool listedRegular) {
    if (name.empty() || name[0] == '.')
        return;
    const std::uint32_t handle = RegistrationCodec::ParseHandleName(name);
    if (handle == 0) {
        Log::Line(store.Folder() + "/" + name + ": ignored: its name is not a handle");
        return;
    }
    // Through the folder it watches, whose checks it made when it opened it and makes again on
    // every change of it.
    const Result<std::optional<Registration>> read =
        RegistrationFile::Read(folder.Get(), store.Folder(), name, listedRegular);
    if (!read.Ok()) {
        starts.Remove(handle);
        restarts.erase(handle);
        blocked.erase(handle);
        Log::Line(read.Message());
    } else if (!read.Value()) {
        const bool known =
            starts.Remove(handle) + restarts.erase(handle) + blocked.erase(handle) != 0;
        if (known && announce)
            Log::Line("registration " + name + " removed");
    } else {
        Track(*read.Value(), announce);
    }
}

void SchedulerLoop::Track(const Registration& registration, bool announce) {
    const std::uint32_t handle = registration.handle;
    blocked.erase(handle); // what the store holds now decides
    if (!registration.started) {
        restarts.erase(handle);
        starts.Put(handle, registration.trigger.start, zone, Now());
        if (announce)
            Log::Line(Describe(registration));
        return;
    }
    starts.Remove(handle);
    // One that no program of ours serves lost its start to a crash (of this daemon or another).
    if (Running(handle) || restarts.count(handle))
        return;
    restarts[handle] = Now();
    Log::Line("registration " + std::to_string(handle) +
              " was never claimed by its program; starting it again");
}

void SchedulerLoop::Evaluate() {
    storeBusy.clear();
    RetryBlocked();
    for (;;) {
        const std::int64_t now = Now();
        const Deadline deadline = starts.Next(now);
        std::vector<std::uint32_t> again;
        std::optional<std::int64_t> next = deadline.next;
        for (const auto& [handle, instant] : restarts) {
            if (instant <= now)
                again.push_back(handle);
            else if (!next || instant < *next)
                next = instant;
        }
        if (deadline.due.empty() && again.empty()) {
            // A stuck lock gets no event of its own when it comes free.
            if (!blocked.empty() && (!next || *next > now + RestartDelay))
                next = now + RestartDelay;
            Arm(next);
            return;
        }
        for (const std::uint32_t handle : deadline.due)
            Start(handle);
        for (const std::uint32_t handle : again)
            StartAgain(handle);
    }
}

// Each waits for the store's lock again at the next event, until one gives up again.
void SchedulerLoop::RetryBlocked() {
    const std::map<std::uint32_t, bool> waiting = std::exchange(blocked, {});
    for (const auto& [handle, again] : waiting)
        again ? StartAgain(handle) : Start(handle);
}

// Once the store's lock did not come, the rest of this round waits for the next event rather
// than for the bound once more each.
bool SchedulerLoop::Blocked(std::uint32_t handle, bool again) {
    if (storeBusy.empty())
        return false;
    starts.Remove(handle);
    restarts.erase(handle);
    blocked[handle] = again;
    return true;
}

void SchedulerLoop::Start(std::uint32_t handle) {
    if (Blocked(handle, false))
        return;
    // Marked started in the store before its program starts, so that a crash in between loses
    // nothing: the next daemon starts it again.
    const Result<RegistrationStore::Mark> marked =
        store.MarkStarted(handle, Now(), [this](const Registration& registration) {
            return !registration.started &&
                   StartInstant(registration.trigger.start, zone, Now()) <= Now();
        });
    starts.Remove(handle);
    Follow(handle, marked, false);
}

void SchedulerLoop::StartAgain(std::uint32_t handle) {
    if (Blocked(handle, true))
        return;
    restarts.erase(handle);
    const Result<RegistrationStore::Mark> marked = store.MarkStarted(
        handle, Now(), [](const Registration& registration) { return bool(registration.started); });
    Follow(handle, marked, true);
}

// What a mark found: gone, not due after all (tracked again, `announce` saying so), or started.
// A lock that did not come leaves the registration to the next event.
void SchedulerLoop::Follow(std::uint32_t handle, const Result<RegistrationStore::Mark>& marked,
                           bool announce) {
    if (!marked.Ok() && StoreLock::GaveUp(marked.Message())) {
        storeBusy = marked.Message();
        blocked[handle] = announce;
        Log::Line(marked.Message() + "; registration " + std::to_string(handle) +
                  " and what else is due wait for the next event");
        return;
    }
    if (!marked.Ok()) {
        Log::Line(marked.Message());
        return;
    }
    switch (marked.Value().outcome) {
    case RegistrationStore::MarkOutcome::Gone:
        return;
    case RegistrationStore::MarkOutcome::NotDue:
        Track(marked.Value().registration, announce);
        return;
    case RegistrationStore::MarkOutcome::Started:
        Launch(marked.Value().registration);
        return;
    }
}

void SchedulerLoop::Launch(const Registration& registration) {
    const Result<pid_t> started = Launcher::Start(registration);
    if (!started.Ok()) {
        Log::Line(Describe(registration) + ": " + started.Message());
        Unclaimed(registration);
        return;
    }
    children[started.Value()] = registration.handle;
    const int count = registration.started->starts;
    Log::Line((count == 1 ? "started " : "started again (start " + std::to_string(count) + "): ") +
              Describe(registration) + " (pid " + std::to_string(started.Value()) + ")");
    const Result<Done> flushed = store.Flush(registration.handle);
    if (!flushed.Ok())
        Log::Line(flushed.Message());
}

// After its program exited: claimed, cancelled, or still waiting for a claim.
void SchedulerLoop::AfterExit(std::uint32_t handle) {
    const Result<std::optional<Registration>> read = store.Read(handle);
    if (!read.Ok()) {
        Log::Line(read.Message());
        return;
    }
    if (read.Value() && read.Value()->started)
        Unclaimed(*read.Value());
}

void SchedulerLoop::Unclaimed(const Registration& registration) {
    const std::uint32_t handle = registration.handle;
    const std::string name = "registration " + std::to_string(handle);
    if (Running(handle))
        return; // another start of it may still claim it
    if (registration.started->starts < MaxStarts) {
        restarts[handle] = Now() + RestartDelay;
        Log::Line(name + " was not claimed by its program; starting it again in " +
                  std::to_string(RestartDelay) + " s");
        return;
    }
    const Result<bool> dropped = store.DropUnclaimed(handle);
    if (!dropped.Ok())
        Log::Line(dropped.Message());
    else if (dropped.Value())
        Log::Line(name + " dropped: its program never claimed it in " +
                  std::to_string(registration.started->starts) + " starts");
}

bool SchedulerLoop::Running(std::uint32_t handle) const {
    for (const auto& child : children)
        if (child.second == handle)
            return true;
    return false;
}

void SchedulerLoop::Arm(std::optional<std::int64_t> instant) {
    if (timerHolds && instant == armed)
        return;
    itimerspec when{};
    if (instant)
        when.it_value.tv_sec = std::time_t(*instant);
    // Cancelled when the clock is set, so that a new "now" is looked at at once.
    if (timerfd_settime(timer.Fd().Get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when,
                        nullptr) != 0)
        Log::Line(std::string("cannot set the timer: ") + std::strerror(errno));
    armed = instant;
    timerHolds = true;
    Log::Line(instant ? "waiting until " + LocalText(*instant) + " (in " +
                            std::to_string(*instant - Now()) + " s)"
                      : std::string("nothing to wait for"));
}

void SchedulerLoop::OnTimer() {
    std::uint64_t expirations = 0;
    timerHolds = false;
    if (::read(timer.Fd().Get(), &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
        starts.PlaceAll(zone, Now());
        Log::Line("clock set; start times compared with the new time");
    }
}

void SchedulerLoop::OnFileEvents() {
    alignas(inotify_event) char buffer[16384];
    bool reopen = false;
    bool rescan = false;
    bool zoneChanged = false;
    ssize_t length;
    while ((length = ::read(inotify.Get(), buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            if (event->mask & IN_Q_OVERFLOW)
                rescan = true;
            else if (event->wd == storeWatch)
                OnStoreEvent(*event, reopen, rescan);
            else if (zoneWatch.Concerns(*event))
                zoneChanged = true;
        }
    }
    if (zoneChanged) {
        SystemTimeZone::Reload();
        zoneWatch.Arm();
        timerHolds = false;
        starts.PlaceAll(zone, Now());
        Log::Line("time zone changed (" + zoneWatch.RulesFile() +
                  "); start times placed in the new zone");
    }
    if (reopen) {
        Log::Line(store.Folder() + " was moved or removed; opening it again");
        inotify_rm_watch(inotify.Get(), storeWatch);
        instanceLock.Reset();
        if (!OpenStore())
            Stop(1);
    }
    if ((reopen || rescan) && !exitStatus)
        Rescan();
}

void SchedulerLoop::OnStoreEvent(const inotify_event& event, bool& reopen, bool& rescan) {
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        reopen = true;
    } else if (event.len == 0 && (event.mask & IN_ATTRIB)) {
        const Result<Done> checked = StoreFolder::Check(folder.Get(), store.Folder());
        if (!checked.Ok()) {
            Log::Line("refused " + checked.Message() + "; stopping");
            Stop(1);
        }
    } else if (event.len > 0 && !reopen && !rescan) {
        Load(event.name, true);
    }
}

void SchedulerLoop::OnSignals() {
    signalfd_siginfo info{};
    while (::read(signals.Get(), &info, sizeof info) == sizeof info) {
        const int number = int(info.ssi_signo);
        if (number == SIGCHLD) {
            ReapChildren();
        } else if (number == SIGHUP) {
            Log::Line("hang-up: reading the time zone and the store again");
            SystemTimeZone::Reload();
            zoneWatch.Arm();
            Rescan();
        } else {
            Log::Line(std::string("stopping on SIG") + sigabbrev_np(number));
            Stop(0);
        }
    }
}

void SchedulerLoop::ReapChildren() {
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        const auto child = children.find(pid);
        const std::string who =
            "pid " + std::to_string(pid) +
            (child == children.end() ? std::string()
                                     : " (registration " + std::to_string(child->second) + ")");
        std::uint32_t handle = 0;
        if (child != children.end()) {
            handle = child->second;
            children.erase(child);
        }
        if (WIFSIGNALED(status))
            Log::Line(who + " was ended by SIG" + sigabbrev_np(WTERMSIG(status)));
        else
            Log::Line(who + " exited with status " + std::to_string(WEXITSTATUS(status)));
        if (handle != 0)
            AfterExit(handle);
    }
}

void SchedulerLoop::Stop(int status) {
    if (!exitStatus)
        exitStatus = status;
}
