#include "SystemDevices.h"

#include "PulseWaveVolume.h"

SystemDevices::SystemDevices(const QString& fallbackSound) : player(fallbackSound) {}

std::unique_ptr<WaveVolume> SystemDevices::MakeVolume() {
    return std::make_unique<PulseWaveVolume>(player);
}
