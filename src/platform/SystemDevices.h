// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Devices.h"
#include "PulseSoundPlayer.h"
#include "SessionBusDisplayPower.h"
#include "SysfsNotificationLed.h"

#include <future>
#include <memory>

class PulseConnection;

// This machine's sound output, LEDs and display. ledRoot: the folder of the kernel's LED class.
// The player and the display reach their servers only when first asked for, so that a reminder
// saves its alarm before it waits for anything but the file. For a ring the volume's connection to
// the sound server and the session bus are made in the background from PrepareRing on, while the
// dialog is being made, and the sound's stream is opened, corked.
class SystemDevices : public Devices {
public:
    SystemDevices(QString fallbackSound, const QString& ledRoot);
    ~SystemDevices() override;

    SoundPlayer& Player() override { return SoundPlayerOf(); }
    std::unique_ptr<WaveVolume> MakeVolume() override;
    NotificationLed& Led() override { return led; }
    DisplayPower& Display() override;
    void PrepareRing(const QString& soundFile) override;

private:
    PulseSoundPlayer& SoundPlayerOf();

    const QString fallbackSound;
    std::unique_ptr<PulseSoundPlayer> player;
    SysfsNotificationLed led;
    std::unique_ptr<SessionBusDisplayPower> display;
    std::future<std::unique_ptr<PulseConnection>> ringConnection; // for the next volume made
    bool ringVolumeMade = false;                                  // one ring, one volume
    std::future<void> sessionBus; // the display's bus, reached in the background for a ring
};
