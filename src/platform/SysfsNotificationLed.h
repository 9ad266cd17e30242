// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NotificationLed.h"

#include <QString>
#include <QStringList>

// The LEDs of the kernel's LED class whose trigger this user may write, in the order of their
// names: blinking is the "timer" trigger, on is "default-on", off is "none". The LED list is
// read once, at the first call.
class SysfsNotificationLed : public NotificationLed {
public:
    explicit SysfsNotificationLed(QString root = QStringLiteral("/sys/class/leds"));

    int GetLedCount() override;
    void SetLed(int led, int mode) override;

private:
    const QStringList& Leds();

    QString root;
    QStringList leds; // folders holding a writable trigger
    bool listed = false;
};
