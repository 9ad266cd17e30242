// SPDX-License-Identifier: GPL-3.0-or-later
// How soon an alarm rings: from the registration's start time to the Once alarm saved off, to the
// reminder dialog mapped on the X display and to sound in the sink, through the real daemon, the
// real program and the session's sound server. Beside each ring, the cold limit chain of this
// machine (LimitChain) and the warm floor (WarmFloor), so that the ratios compare figures of the
// same moments. First at a start level of 50 %, where the first sample is the ring's; then at the
// default settings, whose ramp starts at 0 %: there the first sample and the first one a user
// hears (-40 dBFS) come apart. With --burst, many alarms due in one second instead (Burst).
// The daemon starts each reminder its lead before the time (--lead, the daemon's own by default;
// 0 starts it at the time). The program and the daemon are those of this build, or those in the
// folder --programs names (another build's, beside this build's watches and helpers). Prints its
// figures, the ratios of the medians, the sound watch's own lag and the reminder's peak memory;
// asserts nothing.
//
// Usage: bench_ringing [--lead seconds] [--programs folder] [rings [default-rings]]
//                                                   (default 20 and 3; 0 default-rings: none)
//        bench_ringing [--lead seconds] [--programs folder] --burst [alarms]   (default 50)
// Run it in a session of scripts/session.sh.
#include "Burst.h"
#include "LimitChain.h"
#include "MapWatch.h"
#include "ProgramHome.h"
#include "PulseSink.h"
#include "SaveWatch.h"
#include "SoundWatch.h"
#include "WarmFloor.h"
#include "XdoTool.h"
#include "daemon/PreparedStarts.h"
#include "model/SystemClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <vector>

namespace {
constexpr int DefaultRings = 20;
constexpr int DefaultSettingsRings = 3;
constexpr int DefaultBurst = 50;
constexpr int RampWaitMs = 70000; // the default ramp is heard some seconds into its 50
constexpr int AheadSeconds = 2;   // the registration starts this far ahead of the reminder's start
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int PollMs = 10;
constexpr int KeyGuardMs = 2000; // the reminder ignores keys for its first 1.5 s

struct Watches {
    SaveWatch& save;
    MapWatch& map;
    SoundWatch& sound;

    bool AllSeen(bool untilAudible) const {
        return save.Seen() && map.Seen() && (untilAudible ? sound.Audible() : sound.Seen());
    }

    void Pump() {
        pollfd fds[] = {{save.Fd(), POLLIN, 0}, {map.Fd(), POLLIN, 0}, {sound.Fd(), POLLIN, 0}};
        ::poll(fds, 3, PollMs);
        save.OnReadable();
        map.OnReadable();
        sound.OnReadable();
    }
};

// Says why the bench stops. Callers return, so that what the home started is ended.
std::nullopt_t Failed(const char* message) {
    std::fprintf(stderr, "bench_ringing: %s\n", message);
    return std::nullopt;
}

// An audible start level, so that the first sound is the ring's and not the ramp's first step.
Settings AudibleStart() {
    Settings settings;
    settings.countSec = 60;
    settings.countSecUp = 10;
    settings.procFrom = 50;
    settings.procTo = 100;
    return settings;
}

qint64 EpochUsOf(const DateTime& t) {
    return QDateTime(t.Date(), t.Time()).toMSecsSinceEpoch() * 1000;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Ring {
    double save = 0; // ms after the start time
    double mapped = 0;
    double sound = 0;    // the first sample that is not silence
    double audible = 0;  // the first at -40 dBFS or more, when waited for
    double watchLag = 0; // ms from the first sample played to the watch reading it
    double peakMiB = 0;  // the reminder's VmHWM with its dialog up and its sound playing
    int resident = 0;    // reminders still running before this one's start
    int starts = 0;      // programs started for it, prepared or at its time
};

// The high-water mark of the process's resident memory, 0 when it has ended.
double PeakMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s*(\\d+) kB"));
    const QRegularExpressionMatch match = hwm.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : 0;
}

double ReminderPeakMiB(const ProgramHome& home, quint32 handle) {
    double peak = 0;
    for (const qint64 pid : home.StartedPids(handle))
        if (ProgramHome::Runs(pid, home.Tindrel()))
            peak = std::max(peak, PeakMiB(pid));
    return peak;
}

// Each program started for the registration, prepared or at its time, has ended, and well.
bool RemindersEnded(const ProgramHome& home, quint32 handle) {
    const QList<qint64> pids = home.StartedPids(handle);
    const QString logs = home.Logs();
    return std::all_of(pids.begin(), pids.end(), [&](qint64 pid) {
        const QRegularExpression exited(
            QStringLiteral("pid %1 \\([^)]*registration %2\\) exited with status 0\n")
                .arg(pid)
                .arg(handle));
        return !ProgramHome::Runs(pid, home.Tindrel()) && exited.match(logs).hasMatch();
    });
}

int ResidentReminders(const ProgramHome& home) {
    const QList<qint64> pids = home.AllStartedPids();
    return int(std::count_if(pids.begin(), pids.end(), [&home](qint64 pid) {
        return ProgramHome::Runs(pid, home.Tindrel());
    }));
}

// untilAudible: the ring lasts until a sample is heard, not only until the first one.
// leadSeconds: how long before its time the daemon starts the reminder.
std::optional<Ring> RingOnce(ProgramHome& home, Watches& watches, int leadSeconds,
                             bool untilAudible) {
    // The monitor may take a while to deliver at first, and the last ring's sound to fade out.
    watches.sound.Arm();
    const QDeadlineTimer quiet(WaitMs);
    while (!watches.sound.HeardSilence() && !quiet.hasExpired())
        watches.Pump();
    if (!watches.sound.HeardSilence())
        return Failed("the sink's monitor delivers no silence before the ring");

    const int aheadSeconds = leadSeconds + AheadSeconds;
    const DateTime start = SystemClock::Instance().Now().AddSpan(0, 0, 0, aheadSeconds);
    Alarm alarm;
    alarm.state = Once;
    alarm.time = start;
    alarm.file = home.ToneFile();
    const quint32 handle = home.Ring(alarm, start);
    if (handle == 0)
        return Failed("the store did not take the registration");
    // Started only within its lead: nothing of the last ring, nor of this one, runs yet.
    const int resident = ResidentReminders(home);
    // What the ring's own writing of the alarm file and the last dialog left queued is not this
    // ring's.
    watches.save.OnReadable();
    watches.map.OnReadable();
    watches.save.Arm();
    watches.map.Arm();
    const QDeadlineTimer deadline(aheadSeconds * 1000 + (untilAudible ? RampWaitMs : WaitMs));
    while (!watches.AllSeen(untilAudible) && !deadline.hasExpired())
        watches.Pump();
    if (!watches.save.Seen())
        return Failed("the alarm was not saved off in time");
    if (!watches.map.Seen())
        return Failed("no reminder dialog was mapped in time");
    if (!watches.sound.Seen() || (untilAudible && !watches.sound.Audible()))
        return Failed("no sound reached the sink in time");
    const qint64 at = EpochUsOf(start);
    const auto ms = [at](qint64 us) { return double(us - at) / 1000.0; };
    const std::optional<qint64> audible = watches.sound.Audible();
    Ring ring{ms(*watches.save.Seen()), ms(*watches.map.Seen()), ms(*watches.sound.Seen()),
              audible ? ms(*audible) : 0};
    ring.resident = resident;
    ring.watchLag = double(watches.sound.SeenLagUs().value_or(0)) / 1000.0;

    // A reminder takes keys only after its first moments, lest typing meant for another window
    // end it.
    const QDeadlineTimer takesKeys(KeyGuardMs);
    while (!takesKeys.hasExpired())
        watches.Pump();
    ring.peakMiB = ReminderPeakMiB(home, handle);
    ring.starts = int(home.StartedPids(handle).size());
    if (!XdoTool::Type(QString::number(watches.map.Window()), {QStringLiteral("Return")}))
        return Failed("the dialog could not be dismissed");
    const QDeadlineTimer ending(WaitMs);
    while (!RemindersEnded(home, handle) && !ending.hasExpired())
        watches.Pump();
    if (ending.hasExpired())
        return Failed("the reminder did not end after its dialog");
    return ring;
}
int Stop(const char* message) {
    Failed(message);
    return 1;
}

struct Figures {
    std::vector<double> save, mapped, sound;
    std::vector<double> spawn, qtReady, dialog, client, replace;
    std::vector<double> limitSave, limitMapped, limitSound;
    std::vector<double> warmMapped, warmSound;
    std::vector<double> peakMiB;
    std::vector<double> watchLag;
    long late = 0;    // by the sound watch, since it started
    int resident = 0; // the most reminders found running before a ring's start
    int starts = 0;   // the most programs started for one ring

    void Add(const Ring& ring, const LimitChain::Round& limit, const WarmFloor::Round& warm) {
        peakMiB.push_back(ring.peakMiB);
        watchLag.push_back(ring.watchLag);
        resident = std::max(resident, ring.resident);
        starts = std::max(starts, ring.starts);
        warmMapped.push_back(warm.mapped);
        warmSound.push_back(warm.sound);
        save.push_back(ring.save);
        mapped.push_back(ring.mapped);
        sound.push_back(ring.sound);
        spawn.push_back(limit.spawn);
        qtReady.push_back(limit.qtReady);
        dialog.push_back(limit.dialog);
        client.push_back(limit.sound);
        replace.push_back(limit.replace);
        limitSave.push_back(limit.Saved());
        limitMapped.push_back(limit.Mapped());
        limitSound.push_back(limit.Sounding());
    }
};

void PrintRow(int i, const Ring& ring, const LimitChain::Round& limit,
              const WarmFloor::Round& warm) {
    std::printf("%5d %8.1f %8.1f %8.1f | %6.2f %8.1f %8.1f %8.1f %8.2f | %7.1f %7.1f | %6.1f\n", i,
                ring.save, ring.mapped, ring.sound, limit.spawn, limit.qtReady, limit.dialog,
                limit.sound, limit.replace, warm.mapped, warm.sound, ring.peakMiB);
    std::fflush(stdout);
}

void PrintRatios(const char* step, const std::vector<double>& tindrel,
                 const std::vector<double>& limit, const std::vector<double>& warm) {
    const double own = Median(tindrel);
    if (warm.empty()) {
        std::printf("%-22s %8.1f ms %8.1f ms %6.2fx %11s %7s\n", step, own, Median(limit),
                    own / Median(limit), "-", "-");
        return;
    }
    std::printf("%-22s %8.1f ms %8.1f ms %6.2fx %8.1f ms %6.2fx\n", step, own, Median(limit),
                own / Median(limit), Median(warm), own / Median(warm));
}

void PrintMedians(const Figures& f) {
    const int rings = int(f.save.size());
    std::printf(
        "\nlimit chain, medians of %d rounds: posix_spawn %.2f ms; bare Qt Widgets process: "
        "QApplication %.1f ms, dialog mapped %.1f ms; fresh sound client's first sound "
        "%.1f ms; atomic replace %.2f ms\n",
        rings, Median(f.spawn), Median(f.qtReady), Median(f.dialog), Median(f.client),
        Median(f.replace));
    std::printf("cold limits: saved = QApplication + replace; mapped = dialog mapped + replace; "
                "sound = saved + (first sound - spawn)\n");
    std::printf(
        "warm floor, medians of %d rounds: a running process of ours told a due second over "
        "a pipe, which wakes on its own absolute timer at it to show its hidden dialog and "
        "uncork its filled stream: mapped %.1f ms, first sound %.1f ms\n",
        rings, Median(f.warmMapped), Median(f.warmSound));
    std::printf("sound watch: each sample placed at the instant the sink played it; the ring's "
                "first sample reached the watch %.1f ms after (median), %.1f ms at most; "
                "fragments it read over 20 ms late: %ld\n\n",
                Median(f.watchLag), *std::max_element(f.watchLag.begin(), f.watchLag.end()),
                f.late);
    std::printf("%-22s %11s %11s %7s %11s %7s\n", "medians", "Tindrel", "cold limit", "ratio",
                "warm floor", "ratio");
    PrintRatios("due -> Once saved Off", f.save, f.limitSave, {});
    PrintRatios("due -> dialog mapped", f.mapped, f.limitMapped, f.warmMapped);
    PrintRatios("due -> sound in sink", f.sound, f.limitSound, f.warmSound);
    std::printf("targets: saved Off <= 5 ms; mapped <= 2x the warm floor and <= 15 ms; first "
                "sample <= 2x the warm floor and <= 10 ms\n");
    std::printf(
        "reminder's peak memory (VmHWM): median %.1f MiB, most %.1f MiB (target <= 40 "
        "MiB); reminders running before a ring's lead: at most %d; programs started for one "
        "ring: at most %d\n",
        Median(f.peakMiB), *std::max_element(f.peakMiB.begin(), f.peakMiB.end()), f.resident,
        f.starts);
    // One line for scripts that compare runs (scripts/bench-compare.sh).
    std::printf("run medians (ms): saved %.2f mapped %.2f sound %.2f warm-mapped %.2f "
                "warm-sound %.2f\n",
                Median(f.save), Median(f.mapped), Median(f.sound), Median(f.warmMapped),
                Median(f.warmSound));
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
struct Home {
    Home(const Settings& settings, int leadSeconds)
        : program(settings), save(program.AlarmsPath()), map(ProgramHome::ReminderTitle.toUtf8()),
          leadSeconds(leadSeconds) {
        program.SetVariable(QStringLiteral("TINDREL_TEST_PREPARE_LEAD"),
                            QString::number(leadSeconds));
    }

    bool Start() {
        if (!program.StartRinging()) {
            Failed("the daemon or the main instance did not start");
            return false;
        }
        if (!save.IsReady() || !map.IsReady() || !sound.IsReady()) {
            Failed("cannot watch the alarm file, the X display or the sink");
            return false;
        }
        return true;
    }

    // The sink as a user may have left it: low and muted; the reminder sets both.
    std::optional<Ring> RingFromLowSink(bool untilAudible) {
        PulseSink::SetVolumePercent(20);
        PulseSink::SetMuted(true);
        Watches watches{save, map, sound};
        const std::optional<Ring> ring = RingOnce(program, watches, leadSeconds, untilAudible);
        PulseSink::SetMuted(false);
        return ring;
    }

    ProgramHome program;
    SaveWatch save;
    MapWatch map;
    SoundWatch sound;
    const int leadSeconds;
};

// At a start level of 50 %, each ring beside a round of the cold chain and one of the warm floor.
bool MeasureRings(int rings, int leadSeconds) {
    Home home(AudibleStart(), leadSeconds);
    if (!home.Start())
        return false;
    const QString bin = QCoreApplication::applicationDirPath();
    LimitChain chain(bin, QFileInfo(home.program.AlarmsPath()).absolutePath(),
                     Contents(home.program.AlarmsPath()), home.sound);
    WarmFloor warm(bin, home.sound);
    if (!chain.IsReady() || !warm.IsReady()) {
        Failed("cannot watch the X display");
        return false;
    }
    std::printf("reminders started %d s before their time%s\n", leadSeconds,
                leadSeconds == 0 ? " (at their time)" : "");
    std::printf("start level 50 %%. milliseconds: Tindrel's after the registration's start time, "
                "the limit chain's after posix_spawn, the warm floor's after its due second; the "
                "reminder's peak memory in MiB\n");
    std::printf("%5s %8s %8s %8s | %6s %8s %8s %8s %8s | %7s %7s | %6s\n", "ring", "saved",
                "mapped", "sound", "spawn", "Qt ready", "dialog", "client", "replace", "w.map",
                "w.sound", "VmHWM");
    Figures figures;
    for (int i = 1; i <= rings; ++i) {
        const std::optional<Ring> ring = home.RingFromLowSink(false);
        if (!ring)
            return false;
        const std::optional<LimitChain::Round> limit = chain.Measure();
        const std::optional<WarmFloor::Round> floor = limit ? warm.Measure() : std::nullopt;
        if (!floor)
            return false;
        PrintRow(i, *ring, *limit, *floor);
        figures.Add(*ring, *limit, *floor);
    }
    figures.late = home.sound.Late();
    PrintMedians(figures);
    return true;
}

// At the default settings the ramp starts at 0 %: what the sink carries first is not yet heard.
bool MeasureDefaultRings(int rings, int leadSeconds) {
    Home home(Settings(), leadSeconds);
    if (!home.Start())
        return false;
    std::printf("\ndefault settings (ramp from 0 %% over 50 s). milliseconds after the "
                "registration's start time\n");
    std::printf("%5s %8s %8s %12s %12s\n", "ring", "saved", "mapped", "first sample",
                ">= -40 dBFS");
    std::vector<double> saved, mapped, first, audible;
    for (int i = 1; i <= rings; ++i) {
        const std::optional<Ring> ring = home.RingFromLowSink(true);
        if (!ring)
            return false;
        std::printf("%5d %8.1f %8.1f %12.1f %12.1f\n", i, ring->save, ring->mapped, ring->sound,
                    ring->audible);
        std::fflush(stdout);
        saved.push_back(ring->save);
        mapped.push_back(ring->mapped);
        first.push_back(ring->sound);
        audible.push_back(ring->audible);
    }
    std::printf("%5s %8.1f %8.1f %12.1f %12.1f\n", "med.", Median(saved), Median(mapped),
                Median(first), Median(audible));
    return true;
}

// The arguments but the program's name, with --lead and its value taken out into `leadSeconds`
// and --programs with its folder into TINDREL_BIN_DIR, where the homes install the program and
// the daemon from.
std::vector<const char*> TakeOptions(int argc, char* argv[], int& leadSeconds) {
    std::vector<const char*> rest;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--lead") == 0 && i + 1 < argc)
            leadSeconds = std::max(0, std::atoi(argv[++i]));
        else if (qstrcmp(argv[i], "--programs") == 0 && i + 1 < argc)
            qputenv("TINDREL_BIN_DIR", argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    return rest;
}

int Rings(const std::vector<const char*>& args, int leadSeconds) {
    const int rings = args.size() > 0 ? std::max(1, std::atoi(args[0])) : DefaultRings;
    const int defaultRings =
        args.size() > 1 ? std::max(0, std::atoi(args[1])) : DefaultSettingsRings;
    if (!MeasureRings(rings, leadSeconds))
        return 1;
    return defaultRings == 0 || MeasureDefaultRings(defaultRings, leadSeconds) ? 0 : 1;
}

int Bursts(const std::vector<const char*>& args, int leadSeconds) {
    const int alarms = args.size() > 1 ? std::max(1, std::atoi(args[1])) : DefaultBurst;
    Burst burst(alarms, leadSeconds);
    return burst.Measure(false) && burst.Measure(true) ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (!qEnvironmentVariableIsSet("TINDREL_BIN_DIR"))
        qputenv("TINDREL_BIN_DIR", TINDREL_BIN_DIR);
    if (!PulseSink::ServerAnswers() || !XdoTool::DisplayAnswers())
        return Stop("needs a sound server and an X display: run it in a shell that sourced "
                    "scripts/session.sh");
    const std::optional<int> sinkPercent = PulseSink::VolumePercent();
    const std::optional<bool> sinkMuted = PulseSink::Muted();
    int leadSeconds = int(PreparedStarts::DefaultLead);
    const std::vector<const char*> args = TakeOptions(argc, argv, leadSeconds);
    const bool burst = !args.empty() && qstrcmp(args[0], "--burst") == 0;
    const int status = burst ? Bursts(args, leadSeconds) : Rings(args, leadSeconds);
    PulseSink::SetVolumePercent(sinkPercent.value_or(100));
    PulseSink::SetMuted(sinkMuted.value_or(false));
    return status;
}
