// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MonitorStream.h"

#include <memory>
#include <mutex>
#include <optional>

// When sound next reaches the default sink, sample by sample on its monitor (MonitorStream,
// which places each sample at the instant the sink played it): the first sample that is not
// silence after at least 10 ms of silence; and the first one that a user hears, at -40 dBFS or
// more (a volume ramp from 0 % makes samples long before it makes a sound). The stream's thread
// finds them; Fd becomes readable when it did.
class SoundWatch {
public:
    SoundWatch();
    ~SoundWatch();
    SoundWatch(const SoundWatch&) = delete;
    SoundWatch& operator=(const SoundWatch&) = delete;

    bool IsReady() const { return ready; }
    int Fd() const { return eventFd; }
    void Arm();
    void OnReadable();
    bool HeardSilence() const; // since Arm
    // Microseconds since the epoch at which the sink played the first such sample after Arm.
    std::optional<qint64> Seen() const;
    std::optional<qint64> Audible() const;
    // How long after it was played the first sample reached the watch: the watch's own lag.
    std::optional<qint64> SeenLagUs() const;
    // Fragments of the monitor read more than 20 ms after they were played, since the start.
    long Late() const { return stream->Late(); }

private:
    void OnFragment(const int16_t* frames, size_t frameCount, qint64 firstUs, qint64 arrivedUs);
    void Tell();

    mutable std::mutex mutex; // the stream's thread writes what follows, the bench's reads it
    long silentFrames = 0;
    bool heardSilence = false;
    std::optional<qint64> seen;
    std::optional<qint64> audible;
    std::optional<qint64> seenLag;
    int eventFd = -1;
    bool ready = false;
    std::unique_ptr<MonitorStream> stream; // last, so that its thread ends before the rest
};
