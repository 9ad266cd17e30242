// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <optional>
#include <sys/types.h>

// When sound next reaches the default sink, seen on its monitor through parec with a short
// latency: the first block of 10 ms holding a sample that is not silence, after a silent one;
// and the first block that a user hears, one peaking at -40 dBFS or more (a volume ramp from 0 %
// makes samples long before it makes a sound).
class SoundWatch {
public:
    SoundWatch();
    ~SoundWatch();
    SoundWatch(const SoundWatch&) = delete;
    SoundWatch& operator=(const SoundWatch&) = delete;

    bool IsReady() const { return fd >= 0; }
    int Fd() const { return fd; }
    void Arm();
    void OnReadable();
    bool HeardSilence() const { return heardSilence; } // since Arm
    // Microseconds since the epoch at which the first such block arrived after Arm.
    std::optional<qint64> Seen() const { return seen; }
    std::optional<qint64> Audible() const { return audible; }

private:
    void OnBlock(const char* samples, qint64 now);

    pid_t recorder = 0;
    int fd = -1;
    QByteArray pending;
    bool heardSilence = false;
    std::optional<qint64> seen;
    std::optional<qint64> audible;
};
