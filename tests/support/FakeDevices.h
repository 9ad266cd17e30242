// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeDisplayPower.h"
#include "FakeNotificationLed.h"
#include "FakeSoundPlayer.h"
#include "FakeWaveVolume.h"
#include "platform/Devices.h"

#include <memory>

// Devices in memory. Every volume made acts on the one `volume`, so a test sees what each dialog
// did to the output; `volumesAlive` tells whether one is still held.
class FakeDevices : public Devices {
public:
    SoundPlayer& Player() override { return player; }
    std::unique_ptr<WaveVolume> MakeVolume() override;
    NotificationLed& Led() override { return led; }
    DisplayPower& Display() override { return display; }

    FakeSoundPlayer player;
    FakeWaveVolume volume;
    FakeNotificationLed led;
    FakeDisplayPower display;
    int volumesAlive = 0;
};
