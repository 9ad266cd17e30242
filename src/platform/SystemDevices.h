#pragma once

#include "Devices.h"
#include "QtSoundPlayer.h"
#include "SessionBusDisplayPower.h"
#include "SysfsNotificationLed.h"

// This machine's sound output, LEDs and display. ledRoot: the folder of the kernel's LED class.
class SystemDevices : public Devices {
public:
    SystemDevices(const QString& fallbackSound, const QString& ledRoot);

    SoundPlayer& Player() override { return player; }
    std::unique_ptr<WaveVolume> MakeVolume() override;
    NotificationLed& Led() override { return led; }
    DisplayPower& Display() override { return display; }

private:
    QtSoundPlayer player;
    SysfsNotificationLed led;
    SessionBusDisplayPower display;
};
