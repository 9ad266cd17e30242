// How soon an alarm rings: from the registration's start time to the Once alarm saved off, to the
// reminder dialog mapped on the X display and to sound in the sink, through the real daemon, the
// real program and the session's sound server. Prints its figures; asserts nothing.
//
// Usage: bench_ringing [rings]   (default 10; run in a session of scripts/session.sh)
#include "MapWatch.h"
#include "PulseSink.h"
#include "RingingHome.h"
#include "SaveWatch.h"
#include "SoundWatch.h"
#include "XdoTool.h"
#include "model/SystemClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <vector>

namespace {
constexpr int DefaultRings = 10;
constexpr int LeadSeconds = 2; // the registration starts this far ahead
constexpr int WaitMs = RingingHome::WaitMs;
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

qint64 EpochMs(const DateTime& t) {
    return QDateTime(t.Date(), t.Time()).toMSecsSinceEpoch();
}

double Median(std::vector<qint64> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Ring {
    qint64 save = 0;
    qint64 mapped = 0;
    qint64 sound = 0;
};

std::optional<Ring> RingOnce(RingingHome& rig, Watches& watches) {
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
    alarm.file = rig.ToneFile();
    const quint32 handle = rig.Ring(alarm, start);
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
    const qint64 at = EpochMs(start);
    const Ring ring{*watches.save.Seen() - at, *watches.map.Seen() - at,
                    *watches.sound.Seen() - at};

    // A reminder takes keys only after its first moments, lest typing meant for another window
    // end it.
    const QDeadlineTimer takesKeys(KeyGuardMs);
    while (!takesKeys.hasExpired())
        watches.Pump();
    if (!XdoTool::Type(QString::number(watches.map.Window()), {QStringLiteral("Return")}))
        return Failed("the dialog could not be dismissed");
    const QDeadlineTimer ending(WaitMs);
    while (!rig.Scheduler().WaitForExit(handle, 0) && !ending.hasExpired())
        watches.Pump();
    if (ending.hasExpired())
        return Failed("the reminder did not end after its dialog");
    return ring;
}
int Stop(const char* message) {
    Failed(message);
    return 1;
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
    RingingHome rig(BenchSettings());
    if (!rig.Start())
        return Stop("the daemon or the main instance did not start");
    SaveWatch save(rig.AlarmsPath());
    MapWatch map(RingingHome::ReminderTitle.toUtf8());
    SoundWatch sound;
    if (!save.IsReady() || !map.IsReady() || !sound.IsReady())
        return Stop("cannot watch the alarm file, the X display or the sink");
    Watches watches{save, map, sound};
    const std::optional<int> sinkPercent = PulseSink::VolumePercent();
    const std::optional<bool> sinkMuted = PulseSink::Muted();

    std::printf("milliseconds after the registration's start time\n");
    std::printf("%5s %8s %8s %8s\n", "ring", "saved", "mapped", "sound");
    std::vector<qint64> saves, maps, sounds;
    for (int i = 1; i <= rings; ++i) {
        PulseSink::SetVolumePercent(20);
        PulseSink::SetMuted(true);
        const std::optional<Ring> rung = RingOnce(rig, watches);
        if (!rung)
            return 1;
        const Ring ring = *rung;
        std::printf("%5d %8lld %8lld %8lld\n", i, qlonglong(ring.save), qlonglong(ring.mapped),
                    qlonglong(ring.sound));
        std::fflush(stdout);
        saves.push_back(ring.save);
        maps.push_back(ring.mapped);
        sounds.push_back(ring.sound);
    }
    std::printf("median over %d rings: saved off %.1f ms (target <= 60), dialog mapped %.1f ms, "
                "sound in the sink %.1f ms (target <= 150)\n",
                rings, Median(saves), Median(maps), Median(sounds));
    PulseSink::SetVolumePercent(sinkPercent.value_or(100));
    PulseSink::SetMuted(sinkMuted.value_or(false));
    return 0;
}
