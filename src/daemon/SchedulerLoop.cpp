// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerLoop.h"

#include "Launcher.h"
#include "Log.h"
#include "registrations/DaemonLock.h"
#include "registrations/NextDeadline.h"
#include "registrations/RealTime.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/RegistrationFile.h"
#include "registrations/StoreFolder.h"
#include "registrations/StoreLock.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {
// An unclaimed registration is started again this long after its program exited, until its
// program was started this many times; then it is dropped. Tests shorten the delay.
std::int64_t RestartDelay() {
    static const std::int64_t delay = [] {
        const char* text = std::getenv("TINDREL_RESTART_DELAY_S");
        char* end = nullptr;
        const long value = text ? std::strtol(text, &end, 10) : 0;
        return text && *text && !*end && value > 0 ? std::int64_t(value) : std::int64_t(5);
    }();
    return delay;
}
constexpr int MaxStarts = 3;
// A temporary file of the store this old was left by a writer that was killed.
constexpr std::int64_t StaleTemporaryAge = 60;

std::int64_t Now() {
    return RealTimeSeconds();
}

std::int64_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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
// A handler before it may have closed a pidfd that was readable and opened another, of a process
// that runs, under its number: what counts is whether the process the number names now ended.
bool StillEnded(pollfd source) {
    source.revents = 0;
    return ::poll(&source, 1, 0) == 1 && (source.revents & POLLIN);
}

// Readable once the process ended, so that its end is an event of the loop.
FileDescriptor ProcessFd(pid_t pid) {
    return FileDescriptor(int(::syscall(SYS_pidfd_open, pid, 0)));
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
        std::vector<pollfd> sources = {{wait.Fd(), POLLIN, 0}, {signals.Get(), POLLIN, 0}};
        for (const auto& [handle, taker] : takers)
            sources.push_back({taker.process.Get(), POLLIN, 0});
        const std::size_t firstPrepared = sources.size();
        prepared.AddSources(sources);
        if (::poll(sources.data(), nfds_t(sources.size()), -1) < 0) {
            if (errno == EINTR)
                continue;
            Log::Line(std::string("cannot wait for events: ") + std::strerror(errno));
            return 1;
        }
        // The cases: timer fired, clock set, store changed or time zone changed (the wall-clock
        // wait), signal (a child exited, stop, hang-up), a reminder that took a ring ended (its
        // pidfd). Each handler only takes note; Evaluate() at the top of the loop starts
        // whatever is due.
        if (sources[0].revents)
            OnWallClock();
        if (sources[1].revents)
            OnSignals();
        for (std::size_t i = 2; i < sources.size(); ++i)
            if (sources[i].revents && StillEnded(sources[i]))
                i < firstPrepared ? OnTakerEnded(sources[i].fd) : OnPreparedEnded(sources[i].fd);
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
    if (!signals.IsOpen()) {
        Log::Line(std::string("cannot set up: ") + std::strerror(errno));
        return false;
    }
    timer = WakeTimer::Create();
    Result<WallClockWait> opened = WallClockWait::Open(timer.TakeFd());
    if (!opened.Ok()) {
        Log::Line("cannot set up: " + opened.Message());
        return false;
    }
    wait = std::move(opened.Value());
    if (!timer.Wakes())
        Log::Line("cannot wake the computer from sleep: " + timer.WhyNot() +
                  "; start times that fall in a sleep start when the computer wakes");
    ArmZoneWatch();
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
    const Result<Done> watched = wait.WatchStore(store.Folder());
    if (!watched.Ok())
        Log::Line(watched.Message());
    return watched.Ok();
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
              (wait.ZoneRulesFile().empty() ? std::string("TZ") : wait.ZoneRulesFile()));
}

void SchedulerLoop::Load(const std::string& name, bool announce, bool listedRegular) {
    if (name.empty() || name[0] == '.')
        return;
    if (const std::uint32_t ring = RegistrationCodec::ParseRingName(name)) {
        LoadRing(ring, announce);
        return;
    }
    const std::uint32_t handle = RegistrationCodec::ParseHandleName(name);
    if (handle == 0) {
        Log::Line(store.Folder() + "/" + name + ": ignored: its name is not a handle");
        return;
    }
    // Through the folder it watches, whose checks it made when it opened it and makes again on
    // every change of it.
    const Result<std::optional<Registration>> read =
        RegistrationFile::Read(folder.Get(), store.Folder(), name, listedRegular);
    if (!read.Ok() || !read.Value())
        prepared.Forget(handle);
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
        FollowPrepared(registration);
        // Due, and left to the program prepared for it: not started again meanwhile.
        if (!prepared.IsDue(handle))
            starts.Put(handle, registration.trigger.start, zone, Now());
        if (announce)
            Log::Line(Describe(registration));
        return;
    }
    starts.Remove(handle);
    if (Running(handle, false)) {
        prepared.Drop(handle); // started by the daemon: a prepared program of it ends unseen
        return;
    }
    // One that no program of ours serves lost its start to a crash (of this daemon or another);
    // one whose prepared program is claiming it is that program's until it ends.
    if (restarts.count(handle) || prepared.Of(handle))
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
        std::vector<std::uint32_t> rings;
        std::optional<std::int64_t> next = deadline.next;
        for (const auto& [handle, instant] : restarts) {
            if (instant <= now)
                again.push_back(handle);
            else if (!next || instant < *next)
                next = instant;
        }
        for (const auto& [handle, instant] : ringRestarts) {
            if (instant <= now)
                rings.push_back(handle);
            else if (!next || instant < *next)
                next = instant;
        }
        const std::vector<std::uint32_t> overdue = prepared.TakeOverdue(now, next);
        if (deadline.due.empty() && again.empty() && rings.empty() && overdue.empty()) {
            PrepareSoon(now, next);
            // A stuck lock gets no event of its own when it comes free.
            if (!blocked.empty() && (!next || *next > now + RestartDelay()))
                next = now + RestartDelay();
            Arm(next);
            return;
        }
        for (const std::uint32_t handle : deadline.due)
            prepared.Of(handle) ? LeaveToPrepared(handle, now) : Start(handle);
        for (const std::uint32_t handle : overdue) {
            Log::Line("registration " + std::to_string(handle) +
                      " was not claimed by its prepared program in time; starting it");
            Start(handle);
        }
        for (const std::uint32_t handle : again)
            StartAgain(handle);
        for (const std::uint32_t handle : rings)
            StartRing(handle);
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

void SchedulerLoop::Launch(const Registration& registration, bool ring) {
    // Read before each start: the session may have handed over its display since.
    const Result<SessionFile::Variables> session = store.Session();
    if (!session.Ok())
        Log::Line(session.Message());
    const Result<pid_t> started =
        Launcher::Start(registration, session.Ok() ? session.Value() : SessionFile::Variables{});
    if (!started.Ok()) {
        Log::Line(Describe(registration) + ": " + started.Message());
        launchFailures[registration.handle] =
            "its program could not be started: " + started.Message();
        ring ? RingUnclaimed(registration) : Unclaimed(registration);
        return;
    }
    launchFailures.erase(registration.handle);
    children[started.Value()] = {registration.handle, ring, false};
    const int count = registration.started->starts;
    Log::Line((count == 1 ? "started " : "started again (start " + std::to_string(count) + "): ") +
              Describe(registration) + " (pid " + std::to_string(started.Value()) + ")");
    const Result<Done> flushed =
        ring ? Result<Done>::Success(Done{}) : store.Flush(registration.handle);
    if (!flushed.Ok())
        Log::Line(flushed.Message());
}

// After its program exited: claimed, cancelled, or still waiting for a claim.
void SchedulerLoop::AfterExit(std::uint32_t handle, bool ring) {
    const Result<std::optional<Registration>> read =
        ring ? store.ReadRing(handle) : store.Read(handle);
    if (!read.Ok()) {
        Log::Line(read.Message());
        return;
    }
    if (!read.Value() || !read.Value()->started)
        return;
    if (!ring)
        Unclaimed(*read.Value());
    else if (!read.Value()->taken)
        RingUnclaimed(*read.Value());
}

void SchedulerLoop::Unclaimed(const Registration& registration) {
    const std::uint32_t handle = registration.handle;
    const std::string name = "registration " + std::to_string(handle);
    if (Running(handle, false))
        return; // another start of it may still claim it
    if (registration.started->starts < MaxStarts) {
        restarts[handle] = Now() + RestartDelay();
        Log::Line(name + " was not claimed by its program; starting it again in " +
                  std::to_string(RestartDelay()) + " s");
        return;
    }
    const std::string why = WhyNotClaimed(handle, registration.started->starts);
    const Result<bool> missed = store.MarkMissed(handle, why);
    if (!missed.Ok())
        Log::Line(missed.Message());
    else if (missed.Value())
        LogMissed(handle, name + " missed: " + why + "; it rings when a display comes");
}

std::string SchedulerLoop::WhyNotClaimed(std::uint32_t handle, int starts) {
    const auto failure = launchFailures.find(handle);
    std::string why = failure != launchFailures.end()
                          ? failure->second
                          : "its program never claimed it in " + std::to_string(starts) + " starts";
    if (failure != launchFailures.end())
        launchFailures.erase(failure);
    return why;
}

void SchedulerLoop::LoadRing(std::uint32_t handle, bool announce) {
    const Result<std::optional<Registration>> read = store.ReadRing(handle);
    if (!read.Ok())
        Log::Line(read.Message());
    const bool wasMissed = missedRings.erase(handle) != 0;
    if (!read.Ok() || !read.Value()) {
        takers.erase(handle);
        ringRestarts.erase(handle);
        if (read.Ok())
            endedTakers.erase(handle); // done
        return;
    }
    const Registration& ring = *read.Value();
    if (ring.missed)
        missedRings.insert(handle);
    if (ring.taken) {
        ringRestarts.erase(handle);
        Watch(handle, *ring.taken);
    } else if (ring.choice) {
        // The user answered it: the next program that can save applies the choice.
        takers.erase(handle);
        ringRestarts.erase(handle);
    } else if (ring.started) {
        takers.erase(handle);
        if (!Running(handle, true) && !ringRestarts.count(handle))
            ringRestarts[handle] = Now();
    } else {
        takers.erase(handle);
        ringRestarts.erase(handle);
        if (announce && !wasMissed)
            Log::Line("ring of registration " + std::to_string(handle) +
                      " missed: " + ring.missed.value_or(std::string()));
        // Started again when the daemon starts, which may have a display its last one lacked, and
        // soon after its reminder ended unanswered: at least once, and a few times at most, so
        // that a reminder that keeps dying stays missed for the next start or display.
        if (!announce)
            ringRestarts[handle] = Now();
        else if (const auto ended = endedTakers.find(handle);
                 ended != endedTakers.end() && ended->second.count <= MaxStarts)
            ringRestarts[handle] = Now() + RestartDelay();
    }
}

// The ring's taker is watched through a pidfd, so that its end is an event; the start time tells
// a later process of the same pid apart.
void SchedulerLoop::Watch(std::uint32_t handle, const ProcessStamp& taker) {
    const auto known = takers.find(handle);
    if (known != takers.end() && known->second.stamp == taker)
        return;
    FileDescriptor process = ProcessFd(pid_t(taker.pid));
    if (process.IsOpen() && taker.Alive()) {
        takers[handle] = {taker, std::move(process)};
        return;
    }
    takers.erase(handle);
    MissTaken(handle, taker);
}

void SchedulerLoop::MissTaken(std::uint32_t handle, const ProcessStamp& taker) {
    const std::string why = RegistrationStore::GoneTaker(taker);
    const Result<bool> missed = store.MarkRingMissed(
        handle, why, [&taker](const Registration& ring) { return ring.taken == taker; });
    if (!missed.Ok())
        Log::Line(missed.Message());
    else if (missed.Value())
        CountEnded(handle, taker); // the store's change tells of the missed ring, and restarts it
}

// The end of one taker may be seen more than once (its pidfd, the store's change): each taker
// counts once.
void SchedulerLoop::CountEnded(std::uint32_t handle, const ProcessStamp& taker) {
    EndedTakers& ended = endedTakers[handle];
    if (ended.count > 0 && ended.last == taker)
        return;
    ended.last = taker;
    ++ended.count;
}

void SchedulerLoop::OnTakerEnded(int processFd) {
    for (auto taker = takers.begin(); taker != takers.end(); ++taker) {
        if (taker->second.process.Get() != processFd)
            continue;
        const std::uint32_t handle = taker->first;
        const ProcessStamp stamp = taker->second.stamp;
        takers.erase(taker);
        MissTaken(handle, stamp);
        return;
    }
}

void SchedulerLoop::StartRing(std::uint32_t handle) {
    ringRestarts.erase(handle);
    const Result<RegistrationStore::Mark> marked = store.MarkRingStarted(handle, Now());
    if (!marked.Ok()) {
        Log::Line(marked.Message());
        return;
    }
    if (marked.Value().outcome == RegistrationStore::MarkOutcome::Started)
        Launch(WithCurrentProgram(marked.Value().registration), true);
}

// An upgrade may have moved the program since the ring fell due: the alarm's registration, which
// every start of the program writes anew, names where it is now.
Registration SchedulerLoop::WithCurrentProgram(Registration ring) {
    const Result<std::optional<Registration>> current = store.Read(ring.handle);
    if (current.Ok() && current.Value() &&
        current.Value()->trigger.arguments == ring.trigger.arguments)
        ring.trigger.application = current.Value()->trigger.application;
    return ring;
}

// After its program exited without claiming it: started again, or missed once more.
void SchedulerLoop::RingUnclaimed(const Registration& ring) {
    const std::uint32_t handle = ring.handle;
    if (Running(handle, true))
        return;
    if (ring.started->starts < MaxStarts) {
        ringRestarts[handle] = Now() + RestartDelay();
        return;
    }
    const std::string why = WhyNotClaimed(handle, ring.started->starts);
    const Result<bool> missed = store.MarkRingMissed(
        handle, why, [](const Registration& record) { return record.started && !record.taken; });
    if (!missed.Ok())
        Log::Line(missed.Message());
    else if (missed.Value())
        LogMissed(handle,
                  "ring of registration " + std::to_string(handle) + " missed again: " + why);
}

// Said once per change of the ring's state: the store's events of the change find it missed
// already.
void SchedulerLoop::LogMissed(std::uint32_t handle, const std::string& line) {
    missedRings.insert(handle);
    Log::Line(line);
}

bool SchedulerLoop::Running(std::uint32_t handle, bool ring) const {
    for (const auto& child : children)
        if (child.second.handle == handle && child.second.ring == ring && !child.second.prepared)
            return true;
    return false;
}

void SchedulerLoop::Arm(std::optional<std::int64_t> instant) {
    if (timerHolds && instant == armed)
        return;
    if (!wait.Arm(instant))
        Log::Line(std::string("cannot set the timer: ") + std::strerror(errno));
    armed = instant;
    timerHolds = true;
    Log::Line(instant ? "waiting until " + LocalText(*instant) + " (in " +
                            std::to_string(*instant - Now()) + " s)"
                      : std::string("nothing to wait for"));
}

void SchedulerLoop::OnWallClock() {
    const WallClockWait::Events events = wait.Take();
    if (!events.failure.empty())
        Log::Line(events.failure);
    for (const std::string& problem : events.problems)
        Log::Line(problem);
    // A timer that could not be read is armed again too.
    if (events.TimerEnded() || !events.failure.empty())
        timerHolds = false;
    if (events.clockSet) {
        starts.PlaceAll(zone, Now());
        Log::Line("clock set; start times compared with the new time");
    }
    if (events.zoneChanged) {
        timerHolds = false;
        starts.PlaceAll(zone, Now());
        Log::Line("time zone changed (" + wait.ZoneRulesFile() +
                  "); start times placed in the new zone");
    }
    OnStoreEvents(events.store);
}

void SchedulerLoop::OnStoreEvents(const std::vector<WallClockWait::StoreEvent>& events) {
    bool reopen = false;
    bool rescan = false;
    for (const WallClockWait::StoreEvent& event : events)
        OnStoreEvent(event, reopen, rescan);
    if (reopen) {
        Log::Line(store.Folder() + " was moved or removed; opening it again");
        instanceLock.Reset();
        if (!OpenStore())
            Stop(1);
    }
    if ((reopen || rescan) && !exitStatus)
        Rescan();
    if (sessionChanged)
        OnSessionHandedOver();
}

// A program in the session handed over its display: what could not ring for want of one rings
// now.
void SchedulerLoop::OnSessionHandedOver() {
    sessionChanged = false;
    const Result<SessionFile::Variables> session = store.Session();
    if (!session.Ok()) {
        Log::Line(session.Message());
        return;
    }
    std::string names;
    for (const auto& [name, value] : session.Value())
        names += " " + name + "=" + Log::Quoted(value);
    Log::Line("the session handed over" + (names.empty() ? std::string(" nothing") : names) + "; " +
              std::to_string(missedRings.size()) + " missed rings start again");
    for (const std::uint32_t handle : missedRings)
        ringRestarts[handle] = Now();
}

void SchedulerLoop::OnStoreEvent(const WallClockWait::StoreEvent& event, bool& reopen,
                                 bool& rescan) {
    if (event.mask & IN_Q_OVERFLOW) {
        rescan = true;
    } else if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        reopen = true;
    } else if (event.name.empty() && (event.mask & IN_ATTRIB)) {
        const Result<Done> checked = StoreFolder::Check(folder.Get(), store.Folder());
        if (!checked.Ok()) {
            Log::Line("refused " + checked.Message() + "; stopping");
            Stop(1);
        }
    } else if (event.name == ".session") {
        sessionChanged = (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0 || sessionChanged;
    } else if (!event.name.empty() && !reopen && !rescan) {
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
            ArmZoneWatch();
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
        const Child started = child == children.end() ? Child{} : child->second;
        const char* const prefix =
            started.prepared ? " (prepared for registration " : " (registration ";
        const std::string who =
            "pid " + std::to_string(pid) +
            (started.handle == 0 ? std::string()
                                 : std::string(started.ring ? " (ring of registration " : prefix) +
                                       std::to_string(started.handle) + ")");
        const std::uint32_t handle = started.handle;
        if (child != children.end())
            children.erase(child);
        if (WIFSIGNALED(status))
            Log::Line(who + " was ended by SIG" + sigabbrev_np(WTERMSIG(status)));
        else
            Log::Line(who + " exited with status " + std::to_string(WEXITSTATUS(status)));
        // A prepared program's end is its pidfd's event.
        if (handle != 0 && !started.prepared)
            AfterExit(handle, started.ring);
    }
}

void SchedulerLoop::Stop(int status) {
    if (!exitStatus)
        exitStatus = status;
}

// The program prepared for a registration is the one its mark names: a change of the
// registration dropped the mark, and that program ends by itself. A mark of a program that still
// runs and that this daemon did not start (it was started by the daemon before) is followed as
// its own.
void SchedulerLoop::FollowPrepared(const Registration& registration) {
    const std::uint32_t handle = registration.handle;
    const ProcessStamp* waiting = prepared.Of(handle);
    if (waiting && registration.prepared == *waiting)
        return;
    if (const std::optional<ProcessStamp> dropped = prepared.Drop(handle))
        Log::Line("registration " + std::to_string(handle) +
                  " changed; its prepared program (pid " + std::to_string(dropped->pid) +
                  ") ends without a ring");
    if (!registration.prepared)
        return;
    FileDescriptor process = ProcessFd(pid_t(registration.prepared->pid));
    if (!process.IsOpen() || !registration.prepared->Alive())
        return;
    prepared.Add(handle, *registration.prepared, std::move(process));
    prepared.Tries(handle, StartInstant(registration.trigger.start, zone, Now()));
    Log::Line("registration " + std::to_string(handle) + " is prepared by pid " +
              std::to_string(registration.prepared->pid) + ", which rings it at its time");
}

// The registrations whose time comes within the lead get their program started now, earliest
// first and a few at most; `next` is lowered to when the next one's lead begins.
void SchedulerLoop::PrepareSoon(std::int64_t now, std::optional<std::int64_t>& next) {
    if (prepared.Lead() == 0 || !storeBusy.empty())
        return;
    const Deadline soon = starts.Next(now + prepared.Lead());
    for (const std::uint32_t handle : soon.due) {
        const std::int64_t instant = starts.InstantOf(handle).value_or(now);
        if (instant * 1000 - NowMs() < PreparedStarts::MinimumMs || prepared.Of(handle) ||
            prepared.Tried(handle, instant))
            continue;
        if (prepared.Full() || !storeBusy.empty())
            break;
        Prepare(handle, instant);
    }
    if (soon.next && (!next || *soon.next - prepared.Lead() < *next))
        next = *soon.next - prepared.Lead();
}

// Started first, then marked with the program's stamp, which only a started process has. A
// registration changed in between is not marked, and its program is ended: it would find no
// mark at its time and end unseen.
void SchedulerLoop::Prepare(std::uint32_t handle, std::int64_t instant) {
    prepared.Tries(handle, instant);
    const Result<std::optional<Registration>> read = store.Read(handle);
    if (!read.Ok() || !read.Value() || read.Value()->started || !prepared.Prepares(*read.Value()))
        return;
    const Registration& registration = *read.Value();
    const Result<SessionFile::Variables> session = store.Session();
    const Result<pid_t> started = Launcher::Start(
        registration, session.Ok() ? session.Value() : SessionFile::Variables{}, instant);
    if (!started.Ok()) {
        Log::Line(Describe(registration) + ": cannot prepare: " + started.Message() +
                  "; it starts at its time");
        return;
    }
    const pid_t pid = started.Value();
    children[pid] = {handle, false, true};
    const ProcessStamp stamp{pid, ProcessStamp::StartOf(pid)};
    FileDescriptor process = ProcessFd(pid);
    const Result<bool> marked = process.IsOpen() && stamp.since != 0
                                    ? store.MarkPrepared(handle, stamp, registration.trigger.start)
                                    : Result<bool>::Success(false);
    if (!marked.Ok() && StoreLock::GaveUp(marked.Message()))
        storeBusy = marked.Message();
    if (!marked.Ok() || !marked.Value()) {
        Log::Line("registration " + std::to_string(handle) + " changed as its program (pid " +
                  std::to_string(pid) + ") was prepared; ending it" +
                  (marked.Ok() ? std::string() : ": " + marked.Message()));
        ::kill(pid, SIGTERM); // not reaped yet: this very child
        return;
    }
    prepared.Add(handle, stamp, std::move(process));
    Log::Line("prepared " + Describe(registration) + " to ring at " + LocalText(instant) +
              " (pid " + std::to_string(pid) + ")");
}

// Due: its prepared program claims it now; the daemon takes the start back should it not.
void SchedulerLoop::LeaveToPrepared(std::uint32_t handle, std::int64_t now) {
    starts.Remove(handle);
    if (prepared.IsDue(handle))
        return;
    prepared.LeaveDue(handle, now);
    Log::Line("registration " + std::to_string(handle) + " is due; its prepared program (pid " +
              std::to_string(prepared.Of(handle)->pid) + ") rings it");
}

// It ended before its claim, or after one the store's change tells of: what the store holds now
// decides, and a registration still waiting starts at its time.
void SchedulerLoop::OnPreparedEnded(int processFd) {
    const std::uint32_t handle = prepared.Ended(processFd);
    if (handle != 0)
        Load(RegistrationCodec::HandleName(handle), false);
}

void SchedulerLoop::ArmZoneWatch() {
    for (const std::string& problem : wait.WatchZone())
        Log::Line(problem);
}
