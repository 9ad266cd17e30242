// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's own output level, on top of the output device's volume: 0.0 (silent) to 1.0
// (full), linear. It stands in for the device's volume where no sound server answers.
class SoundLevel {
public:
    virtual ~SoundLevel() = default;

    virtual double Level() const = 0;
    virtual void SetLevel(double level) = 0;
};
