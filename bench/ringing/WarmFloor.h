// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MapWatch.h"

#include <QString>
#include <optional>

class SoundWatch;

// The floor of a ring in a process that is already running: bench_warm_ring started ahead, with
// its dialog built hidden and its stream connected corked and filled, then told over a pipe to
// ring at a due second, which it waits for on an absolute wall-clock timer of its own, as a
// prepared reminder does. Measured from that second to its dialog mapped and its first sound in
// the sink.
class WarmFloor {
public:
    struct Round {
        double mapped = 0; // ms
        double sound = 0;
    };

    // binFolder: where bench_warm_ring is.
    WarmFloor(QString binFolder, SoundWatch& sound);

    bool IsReady() const { return map.IsReady(); }
    std::optional<Round> Measure();

private:
    bool AwaitReady(int out);
    void Pump();

    const QString binFolder;
    SoundWatch& sound;
    MapWatch map;
};
