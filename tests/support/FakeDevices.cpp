// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDevices.h"

namespace {
// Keeps a reference to the FakeDevices, which must outlive each volume it made: the destructor
// still lowers `volumesAlive` there, so two made and one dropped leaves 1.
class SharedVolume : public WaveVolume {
public:
    explicit SharedVolume(FakeDevices& devices) : devices(devices) { ++devices.volumesAlive; }
    ~SharedVolume() override { --devices.volumesAlive; }

    quint32 Volume() override { return devices.volume.Volume(); }
    void SetVolume(quint32 value) override { devices.volume.SetVolume(value); }

private:
    FakeDevices& devices;
};
} // namespace

std::unique_ptr<WaveVolume> FakeDevices::MakeVolume() {
    return std::make_unique<SharedVolume>(*this);
}
