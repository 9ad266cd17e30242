// SPDX-License-Identifier: GPL-3.0-or-later
// The scheduler's figures: how late a registration starts, what an idle daemon costs, and how
// long each client operation takes in a large store. Prints them; asserts nothing.
//
// Usage: bench_scheduler [--quick | --scale | --start [DAEMON]]   (--quick: fewer and shorter
// rounds, for a smoke run; --scale: only the daemon at 1,000 to 100,000 registrations; --start:
// only due -> exec against a timer wake with posix_spawn, in turns with another build's DAEMON
// when one is named)
#include "WakeSpawn.h"
#include "registrations/DaemonLock.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/RegistrationStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Runs the daemon in throwaway homes, changes its store through RegistrationStore and reads the
// outcome back from the record file, the daemon's log and /proc. BenchHome owns the folder and the
// daemon process, and the measuring functions build their own, so no store carries over from one
// to the next. Series of samples are reduced by Summarise() before they are printed. A step that
// fails inside a measurement ends the whole run through Fail(), while a figure that misses its
// target is only printed.
extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

struct Figures {
    double median = 0;
    double p95 = 0;
    double max = 0;
};

// Takes a copy, since it sorts. An empty series gives zeros, so a run without a single start still
// prints a row.
Figures Summarise(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // The index is the share of the count, cut to a whole number and held inside the series. Of 10
    // values the median is index 5, the sixth smallest, and the 95th percentile is index 9, the
    // largest; of 30 they are indexes 15 and 28.
    const auto at = [&](double share) {
        return values[std::min(values.size() - 1, std::size_t(share * double(values.size())))];
    };
    return {at(0.5), at(0.95), values.back()};
}

std::int64_t Now() {
    return std::int64_t(std::time(nullptr));
}

// Reads the instant as wall time with no zone offset. This agrees with the daemon because
// StartDaemon() sets TZ=UTC for it; under another zone the registrations would fall due hours away
// from the instants they are compared with.
WallTime UtcWall(std::int64_t instant) {
    return WallTime::FromNaiveSeconds(instant);
}

// std::exit does not unwind the stack, so a BenchHome in use is not destroyed and its folder
// stays, with the daemon.log that some of the messages name.
void Fail(const std::string& message) {
    std::fprintf(stderr, "bench_scheduler: %s\n", message.c_str());
    std::exit(1);
}

// A temporary HOME and state folder, and the daemon started in it with TZ=UTC.
class BenchHome {
public:
    BenchHome() {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp writes the final name over the X's in place, so
        // the pattern has to be a writable string and is copied to `root` only afterwards.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_scheduler-XXXXXX";
        if (!mkdtemp(pattern.data()))
            Fail("cannot make a temporary folder");
        root = pattern;
    }
    ~BenchHome() {
        // The daemon goes first, so that it cannot write into the folder while it is being
        // removed.
        StopDaemon();
        const auto remove = [](const char* path, const struct stat*, int, FTW*) {
            return ::remove(path);
        };
        // FTW_DEPTH visits a folder after its contents, which remove() needs because it deletes
        // only empty folders. FTW_PHYS keeps the walk from following symbolic links out of the
        // tree.
        if (nftw(root.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS) != 0)
            std::fprintf(stderr, "bench_scheduler: could not remove %s\n", root.c_str());
    }

    // Has to match the XDG_STATE_HOME that StartDaemon() passes on, or the client and the daemon
    // would work on different folders. FillStore() also looks for "/tindrel/" in it.
    std::string Store() const { return root + "/state/tindrel/registrations"; }
    std::string Record() const { return root + "/record"; }
    const std::string& Root() const { return root; }

    void StartDaemon(const std::string& program = TINDREL_SCHEDULER_PATH) {
        std::vector<std::string> variables = {"HOME=" + root, "XDG_STATE_HOME=" + root + "/state",
                                              "TZ=UTC", "TINDREL_BENCH_RECORD=" + Record()};
        // Holds pointers into the strings of `variables`, which therefore must not change or go
        // away before posix_spawn has returned.
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        // The caller's own values of the four names are left out, so that each name stands in the
        // new environment once, with the bench's value.
        for (char** at = environ; *at; ++at)
            if (!Overridden(*at))
                environment.push_back(*at);
        environment.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The daemon's standard error becomes the log that CountInLog() searches; Scale() takes
        // its progress from there.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (root + "/daemon.log").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        const int error =
            posix_spawn(&daemon, program.c_str(), &actions, nullptr, argv, environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            Fail(std::string("cannot start the daemon: ") + std::strerror(error));
        // It takes the store's lock when it serves it.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        // The holder has to be this very process, so the lock also tells that the store is served
        // by the daemon just started. Asked every 5 ms for up to 20 s.
        while (DaemonLock::Holder(Store()) != daemon && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Asked once more, because the loop also ends when the time has run out.
        if (DaemonLock::Holder(Store()) != daemon)
            Fail("the daemon did not start; see " + root + "/daemon.log");
    }

    void StopDaemon() {
        if (daemon <= 0)
            return;
        ::kill(daemon, SIGTERM);
        ::waitpid(daemon, nullptr, 0);
        // 0 stands for no daemon and makes a second call do nothing. Without the check above,
        // kill() with 0 would signal the bench's own process group.
        daemon = 0;
    }

    pid_t Daemon() const { return daemon; }
    // How often `text` occurs in the daemon's log so far.
    std::size_t CountInLog(const std::string& text) const {
        std::ifstream file(root + "/daemon.log");
        std::size_t count = 0;
        // Counts lines, so a line that holds the text twice adds one. The log is read from its
        // start at each call.
        for (std::string line; std::getline(file, line);)
            count += line.find(text) != std::string::npos;
        return count;
    }

private:
    // The names are compared with their equals sign, so "TZ=" drops TZ=Europe/Berlin but leaves
    // TZDIR=/x alone.
    static bool Overridden(const char* variable) {
        for (const char* name : {"HOME=", "XDG_STATE_HOME=", "TZ=", "TINDREL_BENCH_RECORD="})
            if (std::strncmp(variable, name, std::strlen(name)) == 0)
                return true;
        return false;
    }

    std::string root;
    pid_t daemon = 0;
};

// A double holds present-day epoch seconds in steps of about a quarter of a microsecond, fine
// enough for figures printed to a thousandth of a millisecond.
std::vector<double> ReadRecord(const std::string& path) {
    std::vector<double> moments;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        moments.push_back(std::stod(line));
    return moments;
}

// "VmRSS" and the like from /proc/<pid>/<table>, in kB or as a count.
long StatusField(pid_t pid, const std::string& name, const char* table = "status") {
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + table);
    // The name is compared together with its colon, so "Pss" does not match a line such as
    // "Pss_Anon:". strtol then skips the blanks and stops before the unit.
    for (std::string line; std::getline(file, line);)
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    // No such line, or the process has gone.
    return -1;
}

// A process that sleeps and is woken again adds to these counts. They run from its start, so only
// the difference of two readings says anything about an interval.
long Wakeups(pid_t pid) {
    return StatusField(pid, "voluntary_ctxt_switches") +
           StatusField(pid, "nonvoluntary_ctxt_switches");
}

// Ends the run on a refused registration, so that the store sizes printed with the figures are the
// real ones.
std::uint32_t CreateOrFail(RegistrationStore& store, const RegistrationTrigger& trigger) {
    const Result<std::uint32_t> created = store.Create(trigger);
    if (!created.Ok())
        Fail(created.Message());
    return created.Value();
}

// Each start's lateness in milliseconds, from its start time to the recorder's main(), of
// `count` registrations one second apart started by the daemon `program`.
std::vector<double> DaemonLateness(int count, const std::string& program) {
    BenchHome home;
    home.StartDaemon(program);
    RegistrationStore store(home.Store());
    // Two seconds ahead, to leave time for storing the first registrations before they fall due.
    const std::int64_t first = Now() + 2;
    for (int i = 0; i < count; ++i)
        CreateOrFail(store, {BENCH_RECORDER_PATH, "", UtcWall(first + i)});
    // The last start is due about `count` seconds from here, and 30 more are allowed: 60 s for 30
    // registrations. When the time runs out, the moments recorded so far are used, and the callers
    // print how many there are.
    const auto deadline = Clock::now() + std::chrono::seconds(count + 30);
    while (ReadRecord(home.Record()).size() < std::size_t(count) && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<double> moments = ReadRecord(home.Record());
    // The recorders are separate processes and may append out of turn. Sorted, and with one line
    // for each registration, the moment at index i belongs to the start time `first` + i.
    std::sort(moments.begin(), moments.end());
    std::vector<double> late;
    // With `first` at 1000, a moment of 1003.004 at index 3 is 4 ms late.
    for (std::size_t i = 0; i < moments.size(); ++i)
        late.push_back((moments[i] - double(first + std::int64_t(i))) * 1000.0);
    return late;
}

void Lateness(int count) {
    const std::vector<double> late = DaemonLateness(count, TINDREL_SCHEDULER_PATH);
    const Figures figures = Summarise(late);
    std::printf("lateness, start time to the recorder's main(), %zu of %d registrations one "
                "second apart:\n  median %.3f ms, 95th percentile %.3f ms, max %.3f ms "
                "(targets: median <= 5 ms, 95th <= 20 ms)\n",
                late.size(), count, figures.median, figures.p95, figures.max);
}

void Append(std::vector<double>& all, const std::vector<double>& more) {
    all.insert(all.end(), more.begin(), more.end());
}

// Due -> exec through this daemon, and through `other` (an earlier build's) when named, beside
// a timer wake with a posix_spawn alone, in turns within one run, so that the ratios compare
// figures of the same moments.
void StartAgainstSpawn(int turns, int perTurn, const char* other) {
    std::vector<double> spawn;
    std::vector<double> daemon;
    std::vector<double> earlier;
    for (int turn = 0; turn < turns; ++turn) {
        // No daemon is started in this one. It only provides a new record file for each turn, as
        // WakeSpawnLateness() pairs the file's lines with its own rounds from the first line on.
        const BenchHome home;
        Append(spawn, WakeSpawnLateness(perTurn, BENCH_RECORDER_PATH, home.Record()));
        Append(daemon, DaemonLateness(perTurn, TINDREL_SCHEDULER_PATH));
        if (other)
            Append(earlier, DaemonLateness(perTurn, other));
    }
    const Figures floor = Summarise(spawn);
    // The factor is this row's median over that of the bare wake and spawn: 1.150 ms against 1.000
    // ms gives 1.15x. It is printed as 0.00 when the spawn row has no samples to divide by.
    const auto row = [&floor](const char* name, const std::vector<double>& late) {
        const Figures figures = Summarise(late);
        std::printf("  %-34s %3zu starts: median %.3f ms, 95th %.3f ms (%.2fx the wake + spawn)\n",
                    name, late.size(), figures.median, figures.p95,
                    floor.median > 0 ? figures.median / floor.median : 0.0);
    };
    std::printf("due -> exec (the started program's main()), medians of %d turns in one run "
                "(target: the daemon <= 1.2x the wake + spawn):\n",
                turns);
    row("timer wake + posix_spawn", spawn);
    row("tindrel-scheduler", daemon);
    if (other)
        row(other, earlier);
}

void Idle(int registrations, int seconds) {
    BenchHome home;
    home.StartDaemon();
    // Read before the first registration is made, as the baseline for the resident size printed
    // below.
    const long emptyRss = StatusField(home.Daemon(), "VmRSS");
    RegistrationStore store(home.Store());
    // Due in the year 2999, so no start falls into the interval and a wake-up counted there has
    // another cause.
    for (int i = 0; i < registrations; ++i)
        CreateOrFail(store, {"/usr/bin/tindrel", std::to_string(i), {2999, 1, 1, 0, 0, i % 60}});
    // Let it read the last of the store's events before counting.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const pid_t pid = home.Daemon();
    // 1210 before and 1212 after would be printed as 2 wake-ups.
    const long before = Wakeups(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long after = Wakeups(pid);
    // The pages no other process shares, unchanged and changed ones together; the kernel lists
    // them apart.
    const long privateKiB = StatusField(pid, "Private_Clean", "smaps_rollup") +
                            StatusField(pid, "Private_Dirty", "smaps_rollup");
    std::printf("idle daemon with %d registrations:\n  resident %ld KiB (target <= 2048 KiB; "
                "%ld KiB with an empty store)\n  of which anonymous %ld KiB, file-backed %ld "
                "KiB; private %ld KiB, proportional share %ld KiB\n  wake-ups in %d s with "
                "nothing due: %ld (target 0)\n",
                registrations, StatusField(pid, "VmRSS"), emptyRss, StatusField(pid, "RssAnon"),
                StatusField(pid, "RssFile"), privateKiB, StatusField(pid, "Pss", "smaps_rollup"),
                seconds, after - before);
}

// Calls the operation with the number of its round and times each call alone, in microseconds on
// the steady clock. Keeping the sample happens outside the timed span.
template <typename Operation> Figures Time(int rounds, Operation operation) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        operation(i);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return Summarise(times);
}

void Operations(int stored, int rounds) {
    // No daemon is started here, so the times are the client's alone, with no other process
    // reading the store beside it.
    BenchHome home;
    RegistrationStore store(home.Store());
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < stored; ++i)
        handles.push_back(CreateOrFail(store, {"/usr/bin/tindrel", "", {2999, 1, 1, 0, 0, 0}}));
    // A fixed seed, so that each run picks registrations in the same order.
    std::mt19937 random(7);
    const auto any = [&] { return handles[random() % handles.size()]; };
    // Filled by the create rounds and used up by the cancel rounds, one handle each. The two
    // therefore need the same number of rounds, in this order, and the store is back at `stored`
    // registrations at the end.
    std::vector<std::uint32_t> created;
    const RegistrationTrigger trigger{"/usr/bin/tindrel", "12345", {2999, 6, 1, 7, 30, 0}};
    const Figures create =
        Time(rounds, [&](int) { created.push_back(CreateOrFail(store, trigger)); });
    // Each update moves its registration to another minute, as the program's moves do: an update
    // that wrote the same trigger again would measure less than a real one.
    const Figures update = Time(rounds, [&](int i) {
        RegistrationTrigger moved = trigger;
        // Round 61 gives 01:01 and round 999 gives 16:39. The times repeat only after 1440 rounds,
        // more than any call here asks for.
        moved.start.hour = i / 60 % 24;
        moved.start.minute = i % 60;
        if (!store.UpdateMany({{any(), moved}}).front().Ok())
            Fail("update failed");
    });
    // Picks from `handles`, which nothing cancels, so a "no" is an error and not a possible
    // answer.
    const Figures exists = Time(rounds, [&](int) {
        if (!store.Exists(any()).Value())
            Fail("exists answered false");
    });
    const Figures cancel = Time(rounds, [&](int i) {
        if (!store.Cancel(created[std::size_t(i)]).Value())
            Fail("cancel removed nothing");
    });
    std::printf("operations with %d registrations in the store (microseconds, %d calls each; "
                "target <= 1000):\n",
                stored, rounds);
    const std::pair<const char*, Figures> rows[] = {
        {"create", create}, {"update", update}, {"exists", exists}, {"cancel", cancel}};
    for (const auto& [name, figures] : rows)
        std::printf("  %-7s median %8.1f  95th %8.1f  max %8.1f\n", name, figures.median,
                    figures.p95, figures.max);
}

// Seconds the process has run on a CPU, from /proc/<pid>/schedstat (nanoseconds).
double CpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    // The first number in the file is the time spent running. If it cannot be read, the answer is
    // 0.
    file >> nanoseconds;
    return nanoseconds / 1e9;
}

// Waits until at least `count` lines hold the text, for up to ten minutes because a large store
// may take long to load. The pause of 0.5 ms between looks, and the reading of the log itself, add
// to the start time that Scale() measures.
void WaitForLog(const BenchHome& home, const std::string& text, std::size_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(600);
    while (home.CountInLog(text) < count) {
        if (Clock::now() > deadline)
            Fail("the daemon did not log \"" + text + "\"; see " + home.Root() + "/daemon.log");
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Written straight into the folder, as a store that grew over time holds them: going through
// the client would flush each to disk and take far longer than what is measured.
std::vector<std::uint32_t> FillStore(const std::string& folder, int count) {
    std::string made;
    // Makes the three levels from the top down, as mkdir creates one at a time: for
    // /tmp/b/state/tindrel/registrations first /tmp/b/state, then its tindrel folder, then the
    // whole path. The daemon has not run yet, so none of them exists.
    for (const std::size_t slash : {folder.find("/tindrel/"), folder.rfind('/'), folder.size()}) {
        made = folder.substr(0, slash);
        ::mkdir(made.c_str(), 0700);
    }
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t handle = std::uint32_t(1000000 + i);
        // Start times spread over years, so that the earliest is one among many.
        const Registration registration{
            handle, {"/usr/bin/tindrel", std::to_string(handle), UtcWall(Now() + 86400 + i * 997)}};
        const std::string text = RegistrationCodec::Encode(registration);
        const std::string path = folder + "/" + RegistrationCodec::HandleName(handle);
        // O_EXCL refuses a name that is already there, so `count` registrations are `count` files.
        // A short write ends the run as well, instead of leaving a cut-off registration for the
        // daemon to read.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size()))
            Fail("cannot write " + path);
        ::close(fd);
        handles.push_back(handle);
    }
    return handles;
}

// The daemon's start and its CPU time per change in a store of `count` registrations.
void Scale(int count, int changes) {
    BenchHome home;
    // Has to come before StartDaemon(), so that the start measured below includes reading the
    // whole store.
    const std::vector<std::uint32_t> handles = FillStore(home.Store(), count);
    const auto started = Clock::now();
    home.StartDaemon();
    // The daemon logs this once it has a next start to wait for, which is taken as the end of its
    // start. The lock that StartDaemon() waits for is not enough to show that.
    WaitForLog(home, "waiting until", 1);
    const double startMs =
        std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    const double startCpu = CpuSeconds(home.Daemon());

    RegistrationStore store(home.Store());
    std::mt19937 random(11);
    // Taken again after the client's store is opened, so that the CPU time of the start stays out
    // of the figure per change.
    const double before = CpuSeconds(home.Daemon());
    for (int i = 0; i < changes; ++i) {
        const std::uint32_t handle = handles[random() % handles.size()];
        // The year 2998 is far beyond the start times FillStore() gives, so the log line waited
        // for below comes from a change made here. The second differs from one change to the next.
        const RegistrationTrigger moved{
            "/usr/bin/tindrel", std::to_string(handle), {2998, 6, 1, 7, 0, i % 60}};
        if (!store.Update(handle, moved).Ok())
            Fail("update failed");
        // One change at a time, as a user makes them; each is read by the daemon.
        WaitForLog(home, " at 2998-06-01 ", std::size_t(i + 1));
    }
    // Ten milliseconds of CPU over 200 changes come out as 0.050 ms each.
    const double perChange = (CpuSeconds(home.Daemon()) - before) / changes * 1000.0;
    std::printf("%7d registrations: daemon start %8.1f ms (%.1f ms CPU); CPU per change "
                "%.3f ms over %d changes (targets: start <= 1000 ms, change <= 0.1 ms at "
                "100,000)\n",
                count, startMs, startCpu * 1000.0, perChange, changes);
}

// Named in the heading because the client flushes registrations to disk: the operations' figures
// from a tmpfs cannot be set beside those from a real disk.
std::string FileSystemOf(const std::string& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0)
        return "unknown";
    switch (info.f_type) {
    case 0xEF53:
        return "ext4";
    case 0x01021994:
        return "tmpfs";
    case 0x9123683E:
        return "btrfs";
    case 0x58465342:
        return "xfs";
    case 0x794c7630:
        return "overlayfs";
    default:
        return "type 0x" + std::to_string(info.f_type);
    }
}
} // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const bool scaleOnly = argc > 1 && std::strcmp(argv[1], "--scale") == 0;
    const bool startOnly = argc > 1 && std::strcmp(argv[1], "--start") == 0;
    const char* tmp = std::getenv("TMPDIR");
    // Chooses the folder by the same rule as BenchHome, so the file system named is the one the
    // stores lie on.
    std::printf("tindrel-scheduler benchmark (store on %s, %u cores)\n\n",
                FileSystemOf(tmp && *tmp ? tmp : "/tmp").c_str(),
                std::thread::hardware_concurrency());
    if (startOnly) {
        // Three turns of ten starts. Without a second argument there is no other daemon, and its
        // row is left out.
        StartAgainstSpawn(3, 10, argc > 2 ? argv[2] : nullptr);
        return 0;
    }
    if (!scaleOnly) {
        Lateness(quick ? 5 : 30);
        StartAgainstSpawn(quick ? 1 : 3, quick ? 3 : 10, nullptr);
        Idle(1000, quick ? 5 : 30);
        Operations(quick ? 1000 : 10000, quick ? 200 : 1000);
        Operations(100, quick ? 50 : 1000);
    }
    std::printf("\nthe daemon at scale:\n");
    // Only the first argument is looked at, so --scale always runs with the full number of
    // changes.
    Scale(1000, quick ? 20 : 200);
    Scale(10000, quick ? 20 : 200);
    Scale(100000, quick ? 10 : 100);
    return 0;
}
