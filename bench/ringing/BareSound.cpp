// SPDX-License-Identifier: GPL-3.0-or-later
// The least a sound server's client does to be heard: it connects, opens a playback stream with a
// short buffer, writes a tone and drains it. Ends with 1 when the server refuses any step.
#include <cmath>
#include <cstdint>
#include <pulse/simple.h>
#include <vector>

namespace {
constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int ToneMs = 200;
constexpr int BufferMs = 20;
constexpr double ToneHz = 440;
constexpr double Pi = 3.14159265358979323846;

std::vector<int16_t> Tone() {
    std::vector<int16_t> samples(size_t(Rate) * ToneMs / 1000 * Channels);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(16000 * std::sin(2 * Pi * ToneHz * double(i / Channels) / Rate));
    return samples;
}
} // namespace

int main() {
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, Channels};
    const uint32_t bufferBytes = uint32_t(Rate) * BufferMs / 1000 * Channels * 2;
    const pa_buffer_attr buffer{uint32_t(-1), bufferBytes, uint32_t(-1), uint32_t(-1),
                                uint32_t(-1)};
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "bench bare sound", PA_STREAM_PLAYBACK, nullptr,
                                      "tone", &format, nullptr, &buffer, &error);
    if (stream == nullptr)
        return 1;
    const std::vector<int16_t> tone = Tone();
    const bool played = pa_simple_write(stream, tone.data(), tone.size() * 2, &error) == 0 &&
                        pa_simple_drain(stream, &error) == 0;
    pa_simple_free(stream);
    return played ? 0 : 1;
}
