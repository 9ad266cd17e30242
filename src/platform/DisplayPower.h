// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Switching the display on, where the system offers a way.
class DisplayPower {
public:
    virtual ~DisplayPower() = default;

    virtual bool SupportsPowerOn() = 0;
    virtual void PowerOn() = 0; // only where SupportsPowerOn(); its outcome is not reported
};
