// SPDX-License-Identifier: GPL-3.0-or-later
// How soon an alarm rings: from the registration's start time to the Once alarm saved off, to the
// reminder dialog mapped on the X display and to sound in the sink, through the real daemon, the
// real program and the session's sound server. Beside each ring, the cold limit chain of this
// machine (LimitChain) and the warm floor (WarmFloor), so that the ratios compare figures of the
// same moments. First at a start level of 50 %, where the first sample is the ring's; then at the
// default settings, whose ramp starts at 0 %: there the first sample and the first one a user
// hears (-40 dBFS) come apart. With --burst, many alarms due in one second instead (Burst).
// Prints its figures and the ratios of the medians; asserts nothing.
//
// Usage: bench_ringing [rings [default-rings]]   (default 20 and 3)
//        bench_ringing --burst [alarms]         (default 50)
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
#include "model/SystemClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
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
constexpr int LeadSeconds = 2;    // the registration starts this far ahead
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
    double sound = 0;   // the first sample that is not silence
    double audible = 0; // the first at -40 dBFS or more, when waited for
};

// untilAudible: the ring lasts until a sample is heard, not only until the first one.
std::optional<Ring> RingOnce(ProgramHome& home, Watches& watches, bool untilAudible) {
    // The monitor may take a while to deliver at first, and the last ring's sound to fade out.
    watches.sound.Arm();
    const QDeadlineTimer quiet(WaitMs);
    while (!watches.sound.HeardSilence() && !quiet.hasExpired())
        watches.Pump();
    if (!watches.sound.HeardSilence())
        return Failed("the sink's monitor delivers no silence before the ring");

    const DateTime start = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
    Alarm alarm;
    alarm.state = Once;
    alarm.time = start;
    alarm.file = home.ToneFile();
    const quint32 handle = home.Ring(alarm, start);
    if (handle == 0)
        return Failed("the store did not take the registration");
    // What the ring's own writing of the alarm file and the last dialog left queued is not this
    // ring's.
    watches.save.OnReadable();
    watches.map.OnReadable();
    watches.save.Arm();
    watches.map.Arm();
    const QDeadlineTimer deadline(LeadSeconds * 1000 + (untilAudible ? RampWaitMs : WaitMs));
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
    const Ring ring{ms(*watches.save.Seen()), ms(*watches.map.Seen()), ms(*watches.sound.Seen()),
                    audible ? ms(*audible) : 0};

    // A reminder takes keys only after its first moments, lest typing meant for another window
    // end it.
    const QDeadlineTimer takesKeys(KeyGuardMs);
    while (!takesKeys.hasExpired())
        watches.Pump();
    if (!XdoTool::Type(QString::number(watches.map.Window()), {QStringLiteral("Return")}))
        return Failed("the dialog could not be dismissed");
    const QDeadlineTimer ending(WaitMs);
    while (!home.Scheduler().WaitForExit(handle, 0) && !ending.hasExpired())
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

    void Add(const Ring& ring, const LimitChain::Round& limit, const WarmFloor::Round& warm) {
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
    std::printf("%5d %8.1f %8.1f %8.1f | %6.2f %8.1f %8.1f %8.1f %8.2f | %7.1f %7.1f\n", i,
                ring.save, ring.mapped, ring.sound, limit.spawn, limit.qtReady, limit.dialog,
                limit.sound, limit.replace, warm.mapped, warm.sound);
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
    std::printf("warm floor, medians of %d rounds: a running process of ours told over a pipe to "
                "show its hidden dialog and uncork its filled stream: mapped %.1f ms, first "
                "sound %.1f ms\n\n",
                rings, Median(f.warmMapped), Median(f.warmSound));
    std::printf("%-22s %11s %11s %7s %11s %7s\n", "medians", "Tindrel", "cold limit", "ratio",
                "warm floor", "ratio");
    PrintRatios("due -> Once saved Off", f.save, f.limitSave, {});
    PrintRatios("due -> dialog mapped", f.mapped, f.limitMapped, f.warmMapped);
    PrintRatios("due -> sound in sink", f.sound, f.limitSound, f.warmSound);
    std::printf("targets: saved Off <= 5 ms; mapped <= 2x the warm floor and <= 15 ms; first "
                "sample <= 2x the warm floor and <= 10 ms\n");
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
struct Home {
    explicit Home(const Settings& settings)
        : program(settings), save(program.AlarmsPath()), map(ProgramHome::ReminderTitle.toUtf8()) {}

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
        const std::optional<Ring> ring = RingOnce(program, watches, untilAudible);
        PulseSink::SetMuted(false);
        return ring;
    }

    ProgramHome program;
    SaveWatch save;
    MapWatch map;
    SoundWatch sound;
};

// At a start level of 50 %, each ring beside a round of the cold chain and one of the warm floor.
bool MeasureRings(int rings) {
    Home home(AudibleStart());
    if (!home.Start())
        return false;
    const QString bin = qEnvironmentVariable("TINDREL_BIN_DIR");
    LimitChain chain(bin, QFileInfo(home.program.AlarmsPath()).absolutePath(),
                     Contents(home.program.AlarmsPath()), home.sound);
    WarmFloor warm(bin, home.sound);
    if (!chain.IsReady() || !warm.IsReady()) {
        Failed("cannot watch the X display");
        return false;
    }
    std::printf("start level 50 %%. milliseconds: Tindrel's after the registration's start time, "
                "the limit chain's after posix_spawn, the warm floor's after it was told\n");
    std::printf("%5s %8s %8s %8s | %6s %8s %8s %8s %8s | %7s %7s\n", "ring", "saved", "mapped",
                "sound", "spawn", "Qt ready", "dialog", "client", "replace", "w.map", "w.sound");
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
    PrintMedians(figures);
    return true;
}

// At the default settings the ramp starts at 0 %: what the sink carries first is not yet heard.
bool MeasureDefaultRings(int rings) {
    Home home{Settings()};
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

int Rings(int argc, char* argv[]) {
    const int rings = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRings;
    const int defaultRings = argc > 2 ? std::max(1, std::atoi(argv[2])) : DefaultSettingsRings;
    return MeasureRings(rings) && MeasureDefaultRings(defaultRings) ? 0 : 1;
}

int Bursts(int argc, char* argv[]) {
    const int alarms = argc > 2 ? std::max(1, std::atoi(argv[2])) : DefaultBurst;
    Burst burst(alarms);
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
    const bool burst = argc > 1 && qstrcmp(argv[1], "--burst") == 0;
    const int status = burst ? Bursts(argc, argv) : Rings(argc, argv);
    PulseSink::SetVolumePercent(sinkPercent.value_or(100));
    PulseSink::SetMuted(sinkMuted.value_or(false));
    return status;
}
