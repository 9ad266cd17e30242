// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// The output volume as one 32-bit value: the left level in the low 16 bits, the right level in
// the high 16 bits, each 0 (silent) to 65535 (full). Setting a volume also unmutes the output;
// the mute state found before the first set is put back when the object is destroyed.
class WaveVolume {
public:
    virtual ~WaveVolume() = default;

    virtual quint32 Volume() = 0;
    virtual void SetVolume(quint32 value) = 0;
};
