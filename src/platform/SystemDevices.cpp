// SPDX-License-Identifier: GPL-3.0-or-later
#include "SystemDevices.h"

#include "PulseConnection.h"
#include "PulseWaveVolume.h"

#include <QDBusConnection>

SystemDevices::SystemDevices(QString fallbackSound, const QString& ledRoot)
    : fallbackSound(std::move(fallbackSound)), led(ledRoot) {
    // Before any connection, so that each carries the names.
    PulseSoundPlayer::AnnounceToSoundServer();
}

// A connection still on its way is waited for, at most its timeout.
SystemDevices::~SystemDevices() = default;

PulseSoundPlayer& SystemDevices::SoundPlayerOf() {
    if (!player)
        player = std::make_unique<PulseSoundPlayer>(fallbackSound);
    return *player;
}

DisplayPower& SystemDevices::Display() {
    if (sessionBus.valid())
        sessionBus.wait();
    if (!display)
        display = std::make_unique<SessionBusDisplayPower>();
    return *display;
}

void SystemDevices::PrepareRing(const QString& soundFile) {
    if (!display && !sessionBus.valid())
        sessionBus = std::async(std::launch::async, [] { QDBusConnection::sessionBus(); });
    // A reminder made ready before its time made its volume then; at its time only the sound is
    // looked at again, in case the alarm's file changed.
    if (!ringConnection.valid() && !ringVolumeMade)
        ringConnection = std::async(std::launch::async, [] {
            return std::make_unique<PulseConnection>(PulseWaveVolume::DefaultTimeoutMs);
        });
    SoundPlayerOf().Prepare(soundFile);
}

std::unique_ptr<WaveVolume> SystemDevices::MakeVolume() {
    if (ringConnection.valid()) {
        ringVolumeMade = true;
        return std::make_unique<PulseWaveVolume>(SoundPlayerOf(), ringConnection.get());
    }
    return std::make_unique<PulseWaveVolume>(SoundPlayerOf());
}
