// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WaveVolume.h"

#include <QList>

// An output volume in memory that remembers every value set.
class FakeWaveVolume : public WaveVolume {
public:
    explicit FakeWaveVolume(quint32 volume = 0) : volume(volume) {}

    quint32 Volume() override { return volume; }
    void SetVolume(quint32 value) override {
        volume = value;
        history << value;
    }

    quint32 volume;
    QList<quint32> history;
};
