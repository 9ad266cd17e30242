// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonLoop.h"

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

// A registration's state as the daemon knows it: prepared while it follows the program the mark
// names.
RingState KnownState(const Registration& registration, const TrackedRing& record) {
    return StateOf(registration, false, [&record](const ProcessStamp& process) {
        return record.prepared && record.prepared->stamp == process;
    });
}

// A ring record's state as it is written: its taker's end comes as the pidfd's event and then as
// the store's change that marks the ring missed.
RingState KnownRingState(const Registration& ring) {
    return StateOf(ring, true, [](const ProcessStamp&) { return true; });
}

// Whether `when` has come; one still ahead lowers `next` to it.
bool Due(std::uint32_t handle, const std::optional<std::int64_t>& when, std::int64_t now,
         std::vector<std::uint32_t>& due, std::optional<std::int64_t>& next) {
    if (!when)
        return false;
    if (*when <= now) {
        due.push_back(handle);
        return true;
    }
    if (!next || *when < *next)
        next = when;
    return false;
}

const char* Serving(TrackedRing::Purpose purpose) {
    switch (purpose) {
    case TrackedRing::Purpose::Ring:
        return " (ring of registration ";
    case TrackedRing::Purpose::Prepared:
        return " (prepared for registration ";
    case TrackedRing::Purpose::Registration:
        break;
    }
    return " (registration ";
}

} // namespace

DaemonLoop::DaemonLoop(std::string storeFolder) : store(std::move(storeFolder)) {}

int DaemonLoop::Run() {
    if (!Open())
        return exitStatus.value_or(1);
    RemoveStaleTemporaries();
    Rescan();
    while (!exitStatus) {
        Evaluate();
        std::vector<pollfd> sources = {{wait.Fd(), POLLIN, 0}, {signals.Get(), POLLIN, 0}};
        tracked.AddTakerSources(sources);
        const std::size_t firstPrepared = sources.size();
        tracked.AddPreparedSources(sources);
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

bool DaemonLoop::Open() {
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

bool DaemonLoop::OpenStore() {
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

void DaemonLoop::RemoveStaleTemporaries() {
    const Result<std::vector<std::string>> removed =
        store.RemoveStaleTemporaries(Now() - StaleTemporaryAge);
    if (!removed.Ok())
        Log::Line(removed.Message());
    else
        for (const std::string& name : removed.Value())
            Log::Line("removed " + store.Folder() + "/" + name +
                      ", a temporary file left by a writer that was stopped midway");
}

void DaemonLoop::Rescan() {
    starts.Clear();
    const Result<std::vector<RegistrationStore::Listed>> listed = store.Listing();
    if (!listed.Ok()) {
        Log::Line(listed.Message());
        return;
    }
    for (const RegistrationStore::Listed& entry : listed.Value())
        Load(entry.name, false, entry.regular);
    Log::Line("serving " + store.Folder() + ": " + std::to_string(starts.Size()) +
              " registrations waiting, " +
              std::to_string(
                  tracked.Count([](const TrackedRing& record) { return bool(record.restartAt); })) +
              " not yet claimed; time zone rules from " +
              (wait.ZoneRulesFile().empty() ? std::string("TZ") : wait.ZoneRulesFile()));
}

void DaemonLoop::Load(const std::string& name, bool announce, bool listedRegular) {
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
    if (read.Ok() && read.Value()) {
        Track(*read.Value(), announce);
        return;
    }
    TrackedRing& record = tracked.Of(handle);
    record.ForgetPrepared();
    const bool indexed = starts.Remove(handle);
    const bool known = indexed || record.restartAt || record.blocked != TrackedRing::Blocked::No;
    record.restartAt.reset();
    record.blocked = TrackedRing::Blocked::No;
    if (!read.Ok())
        Log::Line(read.Message());
    else if (known && announce)
        Log::Line("registration " + name + " removed");
    record.Set(TrackedRing::File::Registration, RingState::None);
    tracked.Tidy(handle);
}

void DaemonLoop::Track(const Registration& registration, bool announce) {
    const std::uint32_t handle = registration.handle;
    TrackedRing& record = tracked.Of(handle);
    record.blocked = TrackedRing::Blocked::No; // what the store holds now decides
    if (!registration.started) {
        record.restartAt.reset();
        FollowPrepared(registration);
        // Due, and left to the program prepared for it: not started again meanwhile.
        if (!record.graceEnd)
            starts.Put(handle, registration.trigger.start, zone, Now());
        if (announce)
            Log::Line(Describe(registration));
        record.Set(TrackedRing::File::Registration, KnownState(registration, record));
        return;
    }
    starts.Remove(handle);
    record.Set(TrackedRing::File::Registration, RingState::Started);
    if (Running(handle, false)) {
        record.DropPrepared(); // started by the daemon: a prepared program of it ends unseen
        return;
    }
    // One that no program of ours serves lost its start to a crash (of this daemon or another);
    // one whose prepared program is claiming it is that program's until it ends.
    if (record.restartAt || record.prepared)
        return;
    record.restartAt = Now();
    Log::Line("registration " + std::to_string(handle) +
              " was never claimed by its program; starting it again");
}

void DaemonLoop::Evaluate() {
    storeBusy.clear();
    RetryBlocked();
    for (;;) {
        const std::int64_t now = Now();
        const Deadline deadline = starts.Next(now);
        std::vector<std::uint32_t> again;
        std::vector<std::uint32_t> rings;
        std::optional<std::int64_t> next = deadline.next;
        for (auto& [handle, record] : tracked) {
            Due(handle, record.restartAt, now, again, next);
            Due(handle, record.ringRestartAt, now, rings, next);
        }
        const std::vector<std::uint32_t> overdue = TakeOverdue(now, next);
        if (deadline.due.empty() && again.empty() && rings.empty() && overdue.empty()) {
            PrepareSoon(now, next);
            const bool blocked = tracked.Count([](const TrackedRing& record) {
                return record.blocked != TrackedRing::Blocked::No;
            }) != 0;
            // A stuck lock gets no event of its own when it comes free.
            if (blocked && (!next || *next > now + RestartDelay()))
                next = now + RestartDelay();
            Arm(next);
            return;
        }
        for (const std::uint32_t handle : deadline.due)
            WaitsPrepared(handle) ? LeaveToPrepared(handle, now) : Start(handle);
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
void DaemonLoop::RetryBlocked() {
    std::vector<std::pair<std::uint32_t, TrackedRing::Blocked>> waiting;
    for (auto& [handle, record] : tracked)
        if (record.blocked != TrackedRing::Blocked::No)
            waiting.emplace_back(handle, std::exchange(record.blocked, TrackedRing::Blocked::No));
    for (const auto& [handle, blocked] : waiting)
        blocked == TrackedRing::Blocked::StartAgain ? StartAgain(handle) : Start(handle);
}

// The due ones whose prepared programs did not claim them in time, taken back; `next` is lowered to
// the earliest bound still ahead.
std::vector<std::uint32_t> DaemonLoop::TakeOverdue(std::int64_t now,
                                                   std::optional<std::int64_t>& next) {
    std::vector<std::uint32_t> overdue;
    for (auto& [handle, record] : tracked)
        if (Due(handle, record.graceEnd, now, overdue, next))
            record.graceEnd.reset();
    return overdue;
}

bool DaemonLoop::WaitsPrepared(std::uint32_t handle) const {
    const TrackedRing* record = tracked.Find(handle);
    return record && record->prepared;
}

// Once the store's lock did not come, the rest of this round waits for the next event rather
// than for the bound once more each.
bool DaemonLoop::Blocked(std::uint32_t handle, bool again) {
    if (storeBusy.empty())
        return false;
    starts.Remove(handle);
    TrackedRing& record = tracked.Of(handle);
    record.restartAt.reset();
    record.blocked = again ? TrackedRing::Blocked::StartAgain : TrackedRing::Blocked::Start;
    return true;
}

void DaemonLoop::Start(std::uint32_t handle) {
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

void DaemonLoop::StartAgain(std::uint32_t handle) {
    if (Blocked(handle, true))
        return;
    tracked.Of(handle).restartAt.reset();
    const Result<RegistrationStore::Mark> marked = store.MarkStarted(
        handle, Now(), [](const Registration& registration) { return bool(registration.started); });
    Follow(handle, marked, true);
}

// What a mark found: gone, not due after all (tracked again, `announce` saying so), or started.
// A lock that did not come leaves the registration to the next event.
void DaemonLoop::Follow(std::uint32_t handle, const Result<RegistrationStore::Mark>& marked,
                        bool announce) {
    if (!marked.Ok() && StoreLock::GaveUp(marked.Message())) {
        storeBusy = marked.Message();
        tracked.Of(handle).blocked =
            announce ? TrackedRing::Blocked::StartAgain : TrackedRing::Blocked::Start;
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
        tracked.Of(handle).Set(TrackedRing::File::Registration, RingState::None);
        return;
    case RegistrationStore::MarkOutcome::NotDue:
        Track(marked.Value().registration, announce);
        return;
    case RegistrationStore::MarkOutcome::Started:
        tracked.Of(handle).Set(TrackedRing::File::Registration, RingState::Started);
        Launch(marked.Value().registration);
        return;
    }
}

void DaemonLoop::Launch(const Registration& registration, bool ring) {
    const Result<pid_t> started = Launcher::Start(registration, SessionForStart());
    TrackedRing& record = tracked.Of(registration.handle);
    if (!started.Ok()) {
        Log::Line(Describe(registration) + ": " + started.Message());
        record.launchFailure = "its program could not be started: " + started.Message();
        ring ? RingUnclaimed(registration) : Unclaimed(registration);
        return;
    }
    record.launchFailure.clear();
    tracked.AddChild(registration.handle, started.Value(),
                     ring ? TrackedRing::Purpose::Ring : TrackedRing::Purpose::Registration);
    const int count = registration.started->starts;
    Log::Line((count == 1 ? "started " : "started again (start " + std::to_string(count) + "): ") +
              Describe(registration) + " (pid " + std::to_string(started.Value()) + ")");
    const Result<Done> flushed =
        ring ? Result<Done>::Success(Done{}) : store.Flush(registration.handle);
    if (!flushed.Ok())
        Log::Line(flushed.Message());
}

// After its program exited: claimed, cancelled, or still waiting for a claim.
void DaemonLoop::AfterExit(std::uint32_t handle, bool ring) {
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

void DaemonLoop::Unclaimed(const Registration& registration) {
    const std::uint32_t handle = registration.handle;
    const std::string name = "registration " + std::to_string(handle);
    if (Running(handle, false))
        return; // another start of it may still claim it
    if (registration.started->starts < MaxStarts) {
        tracked.Of(handle).restartAt = Now() + RestartDelay();
        Log::Line(name + " was not claimed by its program; starting it again in " +
                  std::to_string(RestartDelay()) + " s");
        return;
    }
    const std::string why = WhyNotClaimed(handle, registration.started->starts);
    const Result<bool> missed = store.MarkMissed(handle, why);
    if (!missed.Ok()) {
        Log::Line(missed.Message());
    } else if (missed.Value()) {
        LogMissed(handle, name + " missed: " + why + "; it rings when a display comes");
        tracked.Of(handle).Set(TrackedRing::File::Registration, RingState::None);
    }
}

std::string DaemonLoop::WhyNotClaimed(std::uint32_t handle, int starts) {
    std::string& failure = tracked.Of(handle).launchFailure;
    if (failure.empty())
        return "its program never claimed it in " + std::to_string(starts) + " starts";
    return std::exchange(failure, std::string());
}

void DaemonLoop::LoadRing(std::uint32_t handle, bool announce) {
    const Result<std::optional<Registration>> read = store.ReadRing(handle);
    if (!read.Ok())
        Log::Line(read.Message());
    TrackedRing& record = tracked.Of(handle);
    if (!read.Ok() || !read.Value()) {
        record.taker.reset();
        record.ringRestartAt.reset();
        if (read.Ok()) { // done
            record.endedTakers = 0;
            record.lastEndedTaker = {};
        }
        record.Set(TrackedRing::File::Ring, RingState::None);
        tracked.Tidy(handle);
        return;
    }
    const Registration& ring = *read.Value();
    const RingState state = KnownRingState(ring);
    switch (state) {
    case RingState::Taken:
    case RingState::Answered:
    case RingState::Applying:
        record.ringRestartAt.reset();
        Watch(handle, *ring.taken);
        break;
    case RingState::Chosen:
        // The user answered it: the next program that can save applies the choice.
        record.taker.reset();
        record.ringRestartAt.reset();
        break;
    case RingState::Started:
        record.taker.reset();
        if (!Running(handle, true) && !record.ringRestartAt)
            record.ringRestartAt = Now();
        break;
    default:
        RestartMissed(ring, announce);
        break;
    }
    record.Set(TrackedRing::File::Ring, state);
}

void DaemonLoop::RestartMissed(const Registration& ring, bool announce) {
    TrackedRing& record = tracked.Of(ring.handle);
    record.taker.reset();
    record.ringRestartAt.reset();
    if (announce && record.State(TrackedRing::File::Ring) != RingState::Missed)
        Log::Line("ring of registration " + std::to_string(ring.handle) +
                  " missed: " + ring.missed.value_or(std::string()));
    // Started again when the daemon starts, which may have a display its last one lacked, and
    // soon after its reminder ended unanswered: at least once, and a few times at most, so
    // that a reminder that keeps dying stays missed for the next start or display.
    if (!announce)
        record.ringRestartAt = Now();
    else if (record.endedTakers > 0 && record.endedTakers <= MaxStarts)
        record.ringRestartAt = Now() + RestartDelay();
}

// The ring's taker is watched through a pidfd, so that its end is an event; the start time tells
// a later process of the same pid apart.
void DaemonLoop::Watch(std::uint32_t handle, const ProcessStamp& taker) {
    TrackedRing& record = tracked.Of(handle);
    if (record.taker && record.taker->stamp == taker)
        return;
    FileDescriptor process = ProcessFd(pid_t(taker.pid));
    if (process.IsOpen() && taker.Alive()) {
        record.taker = TrackedRing::Watched{taker, std::move(process)};
        return;
    }
    record.taker.reset();
    MissTaken(handle, taker);
}

void DaemonLoop::MissTaken(std::uint32_t handle, const ProcessStamp& taker) {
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
void DaemonLoop::CountEnded(std::uint32_t handle, const ProcessStamp& taker) {
    TrackedRing& record = tracked.Of(handle);
    if (record.endedTakers > 0 && record.lastEndedTaker == taker)
        return;
    record.lastEndedTaker = taker;
    ++record.endedTakers;
}

void DaemonLoop::OnTakerEnded(int processFd) {
    const std::uint32_t handle = tracked.TakerOf(processFd);
    if (handle == 0)
        return;
    TrackedRing& record = tracked.Of(handle);
    const ProcessStamp stamp = record.taker->stamp;
    record.taker.reset();
    MissTaken(handle, stamp);
    tracked.Tidy(handle);
}

void DaemonLoop::StartRing(std::uint32_t handle) {
    tracked.Of(handle).ringRestartAt.reset();
    const Result<RegistrationStore::Mark> marked = store.MarkRingStarted(handle, Now());
    if (!marked.Ok()) {
        Log::Line(marked.Message());
        return;
    }
    if (marked.Value().outcome != RegistrationStore::MarkOutcome::Started)
        return;
    tracked.Of(handle).Set(TrackedRing::File::Ring, RingState::Started);
    Launch(WithCurrentProgram(marked.Value().registration), true);
}

// An upgrade may have moved the program since the ring fell due: the alarm's registration, which
// every start of the program writes anew, names where it is now.
Registration DaemonLoop::WithCurrentProgram(Registration ring) {
    const Result<std::optional<Registration>> current = store.Read(ring.handle);
    if (current.Ok() && current.Value() &&
        current.Value()->trigger.arguments == ring.trigger.arguments)
        ring.trigger.application = current.Value()->trigger.application;
    return ring;
}

// After its program exited without claiming it: started again, or missed once more.
void DaemonLoop::RingUnclaimed(const Registration& ring) {
    const std::uint32_t handle = ring.handle;
    if (Running(handle, true))
        return;
    if (ring.started->starts < MaxStarts) {
        tracked.Of(handle).ringRestartAt = Now() + RestartDelay();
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
void DaemonLoop::LogMissed(std::uint32_t handle, const std::string& line) {
    Log::Line(line);
    tracked.Of(handle).Set(TrackedRing::File::Ring, RingState::Missed);
}

bool DaemonLoop::Running(std::uint32_t handle, bool ring) const {
    const TrackedRing* record = tracked.Find(handle);
    return record &&
           record->Runs(ring ? TrackedRing::Purpose::Ring : TrackedRing::Purpose::Registration);
}

void DaemonLoop::Arm(std::optional<std::int64_t> instant) {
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

void DaemonLoop::OnWallClock() {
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

void DaemonLoop::OnStoreEvents(const std::vector<WallClockWait::StoreEvent>& events) {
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
void DaemonLoop::OnSessionHandedOver() {
    sessionChanged = false;
    const Result<SessionFile::Variables> session = store.Session();
    if (!session.Ok()) {
        Log::Line(session.Message());
        return;
    }
    std::string names;
    for (const auto& [name, value] : session.Value())
        names += " " + name + "=" + Log::Quoted(value);
    const auto missed = [](const TrackedRing& record) {
        return record.State(TrackedRing::File::Ring) == RingState::Missed;
    };
    Log::Line("the session handed over" + (names.empty() ? std::string(" nothing") : names) + "; " +
              std::to_string(tracked.Count(missed)) + " missed rings start again");
    for (auto& entry : tracked)
        if (missed(entry.second))
            entry.second.ringRestartAt = Now();
    SessionForStart();
}

// Read before each start: the session may have handed over its display since, or its login may
// have ended.
SessionFile::Variables DaemonLoop::SessionForStart() {
    const Result<SessionFile::Handed> handed = store.HandedSession();
    if (!handed.Ok()) {
        Log::Line(handed.Message());
        return {};
    }
    SessionChoice::Choice choice = SessionChoice::For(handed.Value(), loopStart, ownDisplay);
    if (choice.why != sessionWhy)
        Log::Line(sessionWhy = choice.why);
    return std::move(choice.variables);
}

void DaemonLoop::OnStoreEvent(const WallClockWait::StoreEvent& event, bool& reopen, bool& rescan) {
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

void DaemonLoop::OnSignals() {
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

void DaemonLoop::ReapChildren() {
    int status = 0;
    pid_t pid;
    while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        const std::optional<TrackedRings::Reaped> child = tracked.TakeChild(pid);
        const std::string who =
            "pid " + std::to_string(pid) +
            (child ? std::string(Serving(child->purpose)) + std::to_string(child->handle) + ")"
                   : std::string());
        if (WIFSIGNALED(status))
            Log::Line(who + " was ended by SIG" + sigabbrev_np(WTERMSIG(status)));
        else
            Log::Line(who + " exited with status " + std::to_string(WEXITSTATUS(status)));
        if (!child)
            continue;
        // A prepared program's end is its pidfd's event.
        if (child->purpose != TrackedRing::Purpose::Prepared)
            AfterExit(child->handle, child->purpose == TrackedRing::Purpose::Ring);
        tracked.Tidy(child->handle);
    }
}

void DaemonLoop::Stop(int status) {
    if (!exitStatus)
        exitStatus = status;
}

// The program prepared for a registration is the one its mark names: a change of the
// registration dropped the mark, and that program ends by itself. A mark of a program that still
// runs and that this daemon did not start (it was started by the daemon before) is followed as
// its own.
void DaemonLoop::FollowPrepared(const Registration& registration) {
    TrackedRing& record = tracked.Of(registration.handle);
    const std::uint32_t handle = registration.handle;
    if (record.prepared && registration.prepared == record.prepared->stamp)
        return;
    if (const std::optional<ProcessStamp> dropped = record.DropPrepared())
        Log::Line("registration " + std::to_string(handle) +
                  " changed; its prepared program (pid " + std::to_string(dropped->pid) +
                  ") ends without a ring");
    if (!registration.prepared)
        return;
    FileDescriptor process = ProcessFd(pid_t(registration.prepared->pid));
    if (!process.IsOpen() || !registration.prepared->Alive())
        return;
    record.prepared = TrackedRing::Watched{*registration.prepared, std::move(process)};
    record.preparedFor = StartInstant(registration.trigger.start, zone, Now());
    Log::Line("registration " + std::to_string(handle) + " is prepared by pid " +
              std::to_string(registration.prepared->pid) + ", which rings it at its time");
}

// The registrations whose time comes within the lead get their program started now, earliest
// first and a few at most; `next` is lowered to when the next one's lead begins.
void DaemonLoop::PrepareSoon(std::int64_t now, std::optional<std::int64_t>& next) {
    if (prepared.Lead() == 0 || !storeBusy.empty())
        return;
    const Deadline soon = starts.Next(now + prepared.Lead());
    for (const std::uint32_t handle : soon.due) {
        const std::int64_t instant = starts.InstantOf(handle).value_or(now);
        const TrackedRing* record = tracked.Find(handle);
        if (instant * 1000 - NowMs() < PreparedStarts::MinimumMs ||
            (record && (record->prepared || record->preparedFor == instant)))
            continue;
        const std::size_t waiting =
            tracked.Count([](const TrackedRing& each) { return bool(each.prepared); });
        if (waiting >= PreparedStarts::MaxPrepared || !storeBusy.empty())
            break;
        Prepare(handle, instant);
    }
    if (soon.next && (!next || *soon.next - prepared.Lead() < *next))
        next = *soon.next - prepared.Lead();
}

// Started first, then marked with the program's stamp, which only a started process has. A
// registration changed in between is not marked, and its program is ended: it would find no
// mark at its time and end unseen.
void DaemonLoop::Prepare(std::uint32_t handle, std::int64_t instant) {
    tracked.Of(handle).preparedFor = instant;
    const Result<std::optional<Registration>> read = store.Read(handle);
    if (!read.Ok() || !read.Value() || read.Value()->started || !prepared.Prepares(*read.Value()))
        return;
    const Registration& registration = *read.Value();
    const Result<pid_t> started = Launcher::Start(registration, SessionForStart(), instant);
    if (!started.Ok()) {
        Log::Line(Describe(registration) + ": cannot prepare: " + started.Message() +
                  "; it starts at its time");
        return;
    }
    const pid_t pid = started.Value();
    tracked.AddChild(handle, pid, TrackedRing::Purpose::Prepared);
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
    TrackedRing& record = tracked.Of(handle);
    record.prepared = TrackedRing::Watched{stamp, std::move(process)};
    Log::Line("prepared " + Describe(registration) + " to ring at " + LocalText(instant) +
              " (pid " + std::to_string(pid) + ")");
    record.Set(TrackedRing::File::Registration, RingState::Prepared);
}

// Due: its prepared program claims it now; the daemon takes the start back should it not.
void DaemonLoop::LeaveToPrepared(std::uint32_t handle, std::int64_t now) {
    starts.Remove(handle);
    TrackedRing& record = tracked.Of(handle);
    if (record.graceEnd)
        return;
    record.graceEnd = now + PreparedStarts::Grace;
    Log::Line("registration " + std::to_string(handle) + " is due; its prepared program (pid " +
              std::to_string(record.prepared->stamp.pid) + ") rings it");
}

// It ended before its claim, or after one the store's change tells of: what the store holds now
// decides, and a registration still waiting starts at its time.
void DaemonLoop::OnPreparedEnded(int processFd) {
    const std::uint32_t handle = tracked.PreparedOf(processFd);
    if (handle == 0)
        return;
    tracked.Of(handle).DropPrepared();
    Load(RegistrationCodec::HandleName(handle), false);
}

void DaemonLoop::ArmZoneWatch() {
    for (const std::string& problem : wait.WatchZone())
        Log::Line(problem);
}
