#include "RingingReminder.h"

#include "platform/Devices.h"

RingingReminder::RingingReminder(const Settings& settings, Devices& devices)
    : volume(devices.MakeVolume()),
      dialog(settings, devices.Player(), *volume, devices.Led(), devices.Display()) {}

void RingingReminder::SetAlarm(const QString& name, const QString& text, const QString& file) {
    dialog.name = name;
    dialog.text = text;
    dialog.file = file;
}

int RingingReminder::Run() {
    return dialog.exec();
}
