// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WaveVolume.h"

#include <QDeadlineTimer>
#include <memory>
#include <optional>

class PulseConnection;
class SoundLevel;

// The wave output volume as the volume of the sound server's default sink, the sink found at the
// first call: each channel's 0…65535 maps linearly onto the sink's 0…100 %. Left-side channels
// take the left level, right-side ones the right level, the rest (mono, centre) their mean.
// Where no sound server answers, the program's own level stands in for the sink's volume.
class PulseWaveVolume : public WaveVolume {
public:
    static constexpr int DefaultTimeoutMs = 2000;

    explicit PulseWaveVolume(SoundLevel& ownLevel, int timeoutMs = DefaultTimeoutMs);
    // Over a connection made beforehand, which it owns from now on.
    PulseWaveVolume(SoundLevel& ownLevel, std::unique_ptr<PulseConnection> connection);
    ~PulseWaveVolume() override;

    quint32 Volume() override;
    void SetVolume(quint32 value) override;

    bool UsesSoundServer() const; // false: the program's own level stands in

private:
    struct Found;
    struct LastRead {
        bool muted = false;
        QDeadlineTimer stands;
    };
    static constexpr int ReadStandsMs = 200;

    bool FindSink();
    void SetOwnLevel(quint32 value);
    quint32 OwnVolume() const;

    SoundLevel& ownLevel;
    std::unique_ptr<PulseConnection> connection;
    std::unique_ptr<Found> found;
    std::optional<bool> mutedBeforeFirstSet;
    std::optional<LastRead> lastRead;
};
