// SPDX-License-Identifier: GPL-3.0-or-later
// How soon the program's sound stream is heard: from PlayLooped to the first sound in the default
// sink, seen on its monitor (SoundWatch, which places each sample at the instant it was played),
// for a stream prepared beforehand (connected, filled and corked: play only uncorks it) and for one
// opened from cold (a new player: connection, stream and file all made by PlayLooped). In process,
// on the session's sound server; prints its figures, with the time the caller's thread spends in
// Prepare itself, and asserts nothing.
//
// Usage: bench_sound_start [rounds]   (default 20; run in a session of scripts/session.sh)
#include "EpochClock.h"
#include "PulseSink.h"
#include "SoundWatch.h"
#include "ToneFile.h"
#include "platform/PulseSoundPlayer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <vector>

namespace {
constexpr int DefaultRounds = 20;
constexpr int WaitMs = 10000;
constexpr int PreparedForMs = 500; // time enough for the prepared stream to be connected

void Pump(SoundWatch& watch, int ms) {
    pollfd fd{watch.Fd(), POLLIN, 0};
    ::poll(&fd, 1, ms);
    watch.OnReadable();
}

// The sink silent again after the last round, as the watch needs it before it can see a start.
bool Quiet(SoundWatch& watch) {
    watch.Arm();
    const QDeadlineTimer deadline(WaitMs);
    while (!watch.HeardSilence() && !deadline.hasExpired())
        Pump(watch, 10);
    return watch.HeardSilence();
}

std::optional<double> HeardAfter(SoundWatch& watch, qint64 startUs) {
    const QDeadlineTimer deadline(WaitMs);
    while (!watch.Seen() && !deadline.hasExpired())
        Pump(watch, 5);
    if (!watch.Seen())
        return std::nullopt;
    return double(*watch.Seen() - startUs) / 1000.0;
}

std::optional<double> Prepared(SoundWatch& watch, const QString& tone, double& prepareCall) {
    PulseSoundPlayer player(tone);
    const qint64 called = EpochUs();
    player.Prepare(tone);
    prepareCall = double(EpochUs() - called) / 1000.0;
    if (!Quiet(watch))
        return std::nullopt;
    const QDeadlineTimer settled(PreparedForMs);
    while (!settled.hasExpired())
        Pump(watch, 10);
    const qint64 start = EpochUs();
    player.PlayLooped(tone);
    return HeardAfter(watch, start);
}

std::optional<double> Cold(SoundWatch& watch, const QString& tone) {
    if (!Quiet(watch))
        return std::nullopt;
    const qint64 start = EpochUs();
    PulseSoundPlayer player(tone);
    player.PlayLooped(tone);
    return HeardAfter(watch, start);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

int Stop(const char* message) {
    std::fprintf(stderr, "bench_sound_start: %s\n", message);
    return 1;
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    if (!PulseSink::ServerAnswers())
        return Stop("needs a sound server: run it in a shell that sourced scripts/session.sh");
    QTemporaryDir dir;
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    SoundWatch watch;
    if (!WriteToneFile(tone, 440) || !watch.IsReady())
        return Stop("cannot write the tone or watch the sink");
    const std::optional<int> sinkPercent = PulseSink::VolumePercent();
    const std::optional<bool> sinkMuted = PulseSink::Muted();
    PulseSink::SetVolumePercent(100);
    PulseSink::SetMuted(false);

    std::printf("milliseconds from PlayLooped to the first sound on the sink's monitor\n");
    std::printf("%5s %9s %9s %9s\n", "round", "prepared", "cold", "Prepare()");
    std::vector<double> prepared, cold, prepareCalls;
    for (int i = 1; i <= rounds; ++i) {
        double prepareCall = 0;
        const std::optional<double> warm = Prepared(watch, tone, prepareCall);
        const std::optional<double> fresh = Cold(watch, tone);
        if (!warm || !fresh)
            return Stop("no sound reached the sink in time");
        prepared.push_back(*warm);
        cold.push_back(*fresh);
        prepareCalls.push_back(prepareCall);
        std::printf("%5d %9.2f %9.2f %9.2f\n", i, *warm, *fresh, prepareCall);
        std::fflush(stdout);
    }
    std::printf("\nmedians of %d rounds: prepared stream uncorked %.2f ms; opened from cold "
                "%.2f ms; the Prepare call itself %.2f ms\n",
                rounds, Median(prepared), Median(cold), Median(prepareCalls));
    PulseSink::SetVolumePercent(sinkPercent.value_or(100));
    PulseSink::SetMuted(sinkMuted.value_or(false));
    return 0;
}
