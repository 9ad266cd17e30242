// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundWatch.h"

#include <algorithm>
#include <cstdlib>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
constexpr long SilenceFrames = MonitorStream::Rate / 100; // 10 ms
// Full scale is 32768, and -40 dB is a hundredth of it: 327.68, rounded up.
constexpr int AudiblePeak = 328;                          // -40 dBFS of 16 bits

// Multiplies before it divides, in 64 bits, to keep the microseconds: frame 44 gives 997.
qint64 FrameUs(size_t frame) {
    return qint64(frame) * 1000000 / MonitorStream::Rate;
}

// The louder channel counts. Widened to int first, since -32768 has no positive counterpart in 16
// bits.
int PeakOf(const int16_t* frame) {
    int peak = 0;
    for (int c = 0; c < MonitorStream::Channels; ++c)
        peak = std::max(peak, std::abs(int(frame[c])));
    return peak;
}
} // namespace

SoundWatch::SoundWatch() {
    // Made before the stream opens, whose thread writes to it.
    eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stream = std::make_unique<MonitorStream>(
        [this](const int16_t* frames, size_t count, qint64 firstUs, qint64 arrivedUs) {
            OnFragment(frames, count, firstUs, arrivedUs);
        });
    ready = eventFd >= 0 && stream->Open();
}

SoundWatch::~SoundWatch() {
    // Ends the stream's thread first, so that Tell cannot write to a closed descriptor.
    stream.reset();
    if (eventFd >= 0)
        ::close(eventFd);
}

void SoundWatch::Arm() {
    const std::lock_guard<std::mutex> lock(mutex);
    silentFrames = 0;
    heardSilence = false;
    seen.reset();
    audible.reset();
    seenLag.reset();
}

void SoundWatch::OnReadable() {
    uint64_t count = 0;
    // One read takes the whole count back to zero; the next fails at once, as the descriptor does
    // not block, and ends the loop.
    while (::read(eventFd, &count, sizeof count) > 0) {
    }
}

bool SoundWatch::HeardSilence() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return heardSilence;
}

std::optional<qint64> SoundWatch::Seen() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return seen;
}

std::optional<qint64> SoundWatch::Audible() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return audible;
}

std::optional<qint64> SoundWatch::SeenLagUs() const {
    const std::lock_guard<std::mutex> lock(mutex);
    return seenLag;
}

void SoundWatch::OnFragment(const int16_t* frames, size_t frameCount, qint64 firstUs,
                            qint64 arrivedUs) {
    bool found = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < frameCount && !audible; ++i) {
            const int peak = PeakOf(frames + i * MonitorStream::Channels);
            if (peak == 0) {
                // The run of silent frames carries over from one fragment to the next: 441 are
                // needed, more than one short fragment holds.
                if (!heardSilence && ++silentFrames >= SilenceFrames)
                    heardSilence = found = true;
                continue;
            }
            silentFrames = 0;
            // Sound still playing from before Arm is passed over until the silence has come.
            if (!heardSilence)
                continue;
            const qint64 at = firstUs + FrameUs(i);
            if (!seen) {
                seen = at;
                seenLag = arrivedUs - at;
                found = true;
            }
            // One loud sample can set both instants.
            if (peak >= AudiblePeak) {
                audible = at;
                found = true;
            }
        }
    }
    // Told after the lock is released, so that the woken reader need not wait for it.
    if (found)
        Tell();
}

void SoundWatch::Tell() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(eventFd, &one, sizeof one);
}
