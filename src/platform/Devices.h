// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

class DisplayPower;
class NotificationLed;
class SoundPlayer;
class WaveVolume;

// The devices this process rings and tests sounds with. The player is one for the process, as
// only one sound plays at a time; a volume lives as long as the dialog that changes it, so that
// its destruction puts the output's mute state back.
class Devices {
public:
    virtual ~Devices() = default;

    virtual SoundPlayer& Player() = 0;
    virtual std::unique_ptr<WaveVolume> MakeVolume() = 0;
    virtual NotificationLed& Led() = 0;
    virtual DisplayPower& Display() = 0;
    // Called once a ring is certain, before its dialog is made: readies what its first sound
    // needs (the sound's stream is opened, silent), so that it need not wait. Changes nothing.
    virtual void PrepareRing(const QString& soundFile) { Q_UNUSED(soundFile); }
};
