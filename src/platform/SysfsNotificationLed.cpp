// SPDX-License-Identifier: GPL-3.0-or-later
#include "SysfsNotificationLed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLed, "tindrel.led")

namespace {
// Each half of a blink cycle, in milliseconds; set each time, as another program may have left
// the timer trigger with other delays.
const QByteArray HalfCycleMs = "500\n";

QByteArray TriggerOf(int mode) {
    switch (mode) {
    case NotificationLed::Blink:
        return "timer\n";
    case NotificationLed::On:
        return "default-on\n";
    default:
        return "none\n";
    }
}

bool Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}
} // namespace

SysfsNotificationLed::SysfsNotificationLed(QString root) : root(std::move(root)) {}

const QStringList& SysfsNotificationLed::Leds() {
    if (listed)
        return leds;
    listed = true;
    const QDir folder(root);
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QFileInfo trigger(folder.filePath(name) + QStringLiteral("/trigger"));
        if (trigger.isFile() && trigger.isWritable())
            leds << folder.filePath(name);
    }
    qCInfo(lcLed) << leds.size() << "notification LEDs under" << root;
    return leds;
}

int SysfsNotificationLed::GetLedCount() {
    return int(Leds().size());
}

void SysfsNotificationLed::SetLed(int led, int mode) {
    if (led < 0 || led >= GetLedCount())
        return;
    const QString folder = Leds().at(led);
    if (!Write(folder + QStringLiteral("/trigger"), TriggerOf(mode))) {
        qCWarning(lcLed) << "cannot set" << folder;
        return;
    }
    // The timer trigger creates its delay files only once it is selected.
    if (mode == Blink) {
        for (const char* delay : {"/delay_on", "/delay_off"}) {
            const QString path = folder + QLatin1String(delay);
            if (QFileInfo::exists(path))
                Write(path, HalfCycleMs);
        }
    }
}
