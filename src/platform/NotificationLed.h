// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The notification LEDs, numbered from 0. Setting an LED that is not there does nothing.
class NotificationLed {
public:
    enum Mode { Off = 0, On = 1, Blink = 2 };

    virtual ~NotificationLed() = default;

    virtual int GetLedCount() = 0; // 0 when there are none or they cannot be found
    virtual void SetLed(int led, int mode) = 0;
};
