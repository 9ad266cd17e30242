#include "SystemDevices.h"

#include "PulseWaveVolume.h"

SystemDevices::SystemDevices(const QString& fallbackSound, const QString& ledRoot)
    : player(fallbackSound), led(ledRoot) {}

std::unique_ptr<WaveVolume> SystemDevices::MakeVolume() {
    return std::make_unique<PulseWaveVolume>(player);
}
