// SPDX-License-Identifier: GPL-3.0-or-later
// How right the sound watch's instants are, against a second account of the same sample: a
// playback stream writes silence, asks its own latency (how long until what it wrote last is
// played) and writes a tone right after; the tone's first sample is played that long after the
// question. The watch, on the sink's monitor, gives the same sample its instant from the record
// stream's timing. Prints both and their difference for each round, and how late the watch read
// the sample; asserts nothing.
//
// Usage: bench_sound_watch [rounds]   (default 20; run in a session of scripts/session.sh)
#include "EpochClock.h"
#include "SoundWatch.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <poll.h>
#include <pulse/simple.h>
#include <vector>

namespace {
constexpr int DefaultRounds = 20;
constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int BufferMs = 20;
constexpr int SilenceMs = 300;
constexpr int ToneMs = 100;
constexpr int WaitMs = 10000;
constexpr double Pi = 3.14159265358979323846;

std::vector<int16_t> Samples(int ms, double hz) {
    std::vector<int16_t> samples(size_t(Rate) * ms / 1000 * Channels);
    for (size_t i = 0; hz > 0 && i < samples.size(); ++i)
        samples[i] = int16_t(16000 * std::sin(2 * Pi * hz * double(i / Channels) / Rate));
    return samples;
}

struct Round {
    double differenceMs = 0; // the watch's instant less the player's
    double lagMs = 0;        // the watch's reading less its instant
};

void Pump(SoundWatch& watch, const QDeadlineTimer& deadline) {
    while (!watch.Seen() && !deadline.hasExpired()) {
        pollfd fd{watch.Fd(), POLLIN, 0};
        ::poll(&fd, 1, 10);
        watch.OnReadable();
    }
}

std::optional<Round> Measure(SoundWatch& watch) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, Channels};
    const uint32_t bufferBytes = uint32_t(Rate) * BufferMs / 1000 * Channels * 2;
    const pa_buffer_attr buffer{uint32_t(-1), bufferBytes, uint32_t(-1), uint32_t(-1),
                                uint32_t(-1)};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "bench sound watch", PA_STREAM_PLAYBACK, nullptr,
                                      "tone", &format, nullptr, &buffer, &error);
    if (!stream)
        return std::nullopt;
    watch.Arm();
    const std::vector<int16_t> silence = Samples(SilenceMs, 0);
    const std::vector<int16_t> tone = Samples(ToneMs, 440);
    bool played = pa_simple_write(stream, silence.data(), silence.size() * 2, &error) == 0;
    const qint64 asked = EpochUs();
    const pa_usec_t latency = pa_simple_get_latency(stream, &error);
    played = played && latency != pa_usec_t(-1) &&
             pa_simple_write(stream, tone.data(), tone.size() * 2, &error) == 0 &&
             pa_simple_drain(stream, &error) == 0;
    pa_simple_free(stream);
    Pump(watch, QDeadlineTimer(WaitMs));
    if (!played || !watch.Seen() || !watch.SeenLagUs())
        return std::nullopt;
    const qint64 byPlayer = asked + qint64(latency);
    return Round{double(*watch.Seen() - byPlayer) / 1000.0, double(*watch.SeenLagUs()) / 1000.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}
} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    SoundWatch watch;
    if (!watch.IsReady()) {
        std::fprintf(stderr, "bench_sound_watch: cannot watch the sink: run it in a shell that "
                             "sourced scripts/session.sh\n");
        return 1;
    }
    std::printf("ms: the watch's instant of the tone's first sample less the player's; how long "
                "after its instant the watch read it\n%5s %11s %8s\n",
                "round", "difference", "lag");
    std::vector<double> differences, magnitudes, lags;
    for (int i = 1; i <= rounds; ++i) {
        const std::optional<Round> round = Measure(watch);
        if (!round) {
            std::fprintf(stderr, "bench_sound_watch: the tone was not played or not seen\n");
            return 1;
        }
        std::printf("%5d %11.2f %8.2f\n", i, round->differenceMs, round->lagMs);
        std::fflush(stdout);
        differences.push_back(round->differenceMs);
        magnitudes.push_back(std::abs(round->differenceMs));
        lags.push_back(round->lagMs);
    }
    std::printf("\nmedians of %d rounds: difference %.2f ms (largest %.2f ms either way); lag "
                "%.2f ms (most %.2f ms)\n",
                rounds, Median(differences),
                *std::max_element(magnitudes.begin(), magnitudes.end()), Median(lags),
                *std::max_element(lags.begin(), lags.end()));
    std::printf("fragments the watch read over 20 ms late: %ld\n", watch.Late());
    return 0;
}
