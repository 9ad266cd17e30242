// SPDX-License-Identifier: GPL-3.0-or-later
// How soon an alarm rings: from the registration's start time to the Once alarm saved off, to the
// reminder dialog mapped on the X display and to sound in the sink, through the real daemon, the
// real program and the session's sound server; beside each ring, the limit chain of this machine
// (LimitChain), so that the ratios compare figures of the same moments. Prints its figures and
// the ratios of the medians; asserts nothing.
//
// Usage: bench_ringing [rings]   (default 20; run in a session of scripts/session.sh)
#include "LimitChain.h"
#include "MapWatch.h"
#include "ProgramHome.h"
#include "PulseSink.h"
#include "SaveWatch.h"
#include "SoundWatch.h"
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
constexpr int LeadSeconds = 2; // the registration starts this far ahead
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int PollMs = 10;
constexpr int KeyGuardMs = 2000; // the reminder ignores keys for its first 1.5 s

struct Watches {
    SaveWatch& save;
    MapWatch& map;
    SoundWatch& sound;

    bool AllSeen() const { return save.Seen() && map.Seen() && sound.Seen(); }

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
Settings BenchSettings() {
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
    double sound = 0;
};

std::optional<Ring> RingOnce(ProgramHome& home, Watches& watches) {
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
    const QDeadlineTimer deadline(LeadSeconds * 1000 + WaitMs);
    while (!watches.AllSeen() && !deadline.hasExpired())
        watches.Pump();
    if (!watches.save.Seen())
        return Failed("the alarm was not saved off in time");
    if (!watches.map.Seen())
        return Failed("no reminder dialog was mapped in time");
    if (!watches.sound.Seen())
        return Failed("no sound reached the sink in time");
    const qint64 at = EpochUsOf(start);
    const auto ms = [at](qint64 us) { return double(us - at) / 1000.0; };
    const Ring ring{ms(*watches.save.Seen()), ms(*watches.map.Seen()), ms(*watches.sound.Seen())};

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

    void Add(const Ring& ring, const LimitChain::Round& limit) {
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

void PrintRow(int i, const Ring& ring, const LimitChain::Round& limit) {
    std::printf("%5d %8.1f %8.1f %8.1f | %6.2f %8.1f %8.1f %8.1f %8.2f\n", i, ring.save,
                ring.mapped, ring.sound, limit.spawn, limit.qtReady, limit.dialog, limit.sound,
                limit.replace);
    std::fflush(stdout);
}

void PrintRatio(const char* step, const std::vector<double>& tindrel,
                const std::vector<double>& limit, double target) {
    const double ratio = Median(tindrel) / Median(limit);
    std::printf("%-22s %8.1f ms %8.1f ms %6.2fx  (target <= %.1fx)\n", step, Median(tindrel),
                Median(limit), ratio, target);
}

void PrintMedians(const Figures& f) {
    const int rings = int(f.save.size());
    std::printf(
        "\nlimit chain, medians of %d rounds: posix_spawn %.2f ms; bare Qt Widgets process: "
        "QApplication %.1f ms, dialog mapped %.1f ms; fresh sound client's first sound "
        "%.1f ms; atomic replace %.2f ms\n",
        rings, Median(f.spawn), Median(f.qtReady), Median(f.dialog), Median(f.client),
        Median(f.replace));
    std::printf("limits: saved = QApplication + replace; mapped = dialog mapped + replace; "
                "sound = saved + (first sound - spawn)\n\n");
    std::printf("%-22s %11s %11s %7s\n", "medians", "Tindrel", "limit", "ratio");
    PrintRatio("due -> Once saved Off", f.save, f.limitSave, 1.3);
    PrintRatio("due -> dialog mapped", f.mapped, f.limitMapped, 1.2);
    PrintRatio("due -> sound in sink", f.sound, f.limitSound, 1.2);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    if (!qEnvironmentVariableIsSet("TINDREL_BIN_DIR"))
        qputenv("TINDREL_BIN_DIR", TINDREL_BIN_DIR);
    const int rings = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRings;
    if (!PulseSink::ServerAnswers() || !XdoTool::DisplayAnswers())
        return Stop("needs a sound server and an X display: run it in a shell that sourced "
                    "scripts/session.sh");
    ProgramHome home(BenchSettings());
    if (!home.StartRinging())
        return Stop("the daemon or the main instance did not start");
    SaveWatch save(home.AlarmsPath());
    MapWatch map(ProgramHome::ReminderTitle.toUtf8());
    SoundWatch sound;
    LimitChain chain(qEnvironmentVariable("TINDREL_BIN_DIR"),
                     QFileInfo(home.AlarmsPath()).absolutePath(), Contents(home.AlarmsPath()),
                     sound);
    if (!save.IsReady() || !map.IsReady() || !sound.IsReady() || !chain.IsReady())
        return Stop("cannot watch the alarm file, the X display or the sink");
    Watches watches{save, map, sound};
    const std::optional<int> sinkPercent = PulseSink::VolumePercent();
    const std::optional<bool> sinkMuted = PulseSink::Muted();

    std::printf("milliseconds: Tindrel's after the registration's start time, the limit chain's "
                "after posix_spawn\n");
    std::printf("%5s %8s %8s %8s | %6s %8s %8s %8s %8s\n", "ring", "saved", "mapped", "sound",
                "spawn", "Qt ready", "dialog", "client", "replace");
    Figures figures;
    for (int i = 1; i <= rings; ++i) {
        PulseSink::SetVolumePercent(20);
        PulseSink::SetMuted(true);
        const std::optional<Ring> ring = RingOnce(home, watches);
        if (!ring)
            return 1;
        PulseSink::SetMuted(false);
        const std::optional<LimitChain::Round> limit = chain.Measure();
        if (!limit)
            return 1;
        PrintRow(i, *ring, *limit);
        figures.Add(*ring, *limit);
    }
    PrintMedians(figures);
    PulseSink::SetVolumePercent(sinkPercent.value_or(100));
    PulseSink::SetMuted(sinkMuted.value_or(false));
    return 0;
}
