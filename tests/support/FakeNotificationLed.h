// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NotificationLed.h"

#include <QStringList>

// A number of LEDs that records every setting as "set <led> <mode>".
class FakeNotificationLed : public NotificationLed {
public:
    explicit FakeNotificationLed(int count = 1) : count(count) {}

    int GetLedCount() override { return count; }
    void SetLed(int led, int mode) override {
        calls << QStringLiteral("set %1 %2").arg(led).arg(mode);
    }

    int count;
    QStringList calls;
};
