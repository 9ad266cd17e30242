// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/DisplayPower.h"

// A display whose power-on support the test chooses; it counts the questions and the wake-ups.
class FakeDisplayPower : public DisplayPower {
public:
    explicit FakeDisplayPower(bool supported = true) : supported(supported) {}

    bool SupportsPowerOn() override {
        ++questions;
        return supported;
    }
    void PowerOn() override { ++powerOns; }

    bool supported;
    int questions = 0;
    int powerOns = 0;
};
