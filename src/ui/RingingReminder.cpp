#include "RingingReminder.h"

#include "LateNote.h"
#include "model/SystemClock.h"
#include "platform/Devices.h"

namespace {
const QString Reason = QStringLiteral("Звенит напоминание");
const QString SnoozeAction = QStringLiteral("snooze");
const QString OkAction = QStringLiteral("ok");
} // namespace

RingingReminder::RingingReminder(const Settings& settings, Devices& devices)
    : RingingReminder(settings, devices, SystemClock::Instance()) {}

RingingReminder::RingingReminder(const Settings& settings, Devices& devices, const Clock& now)
    : volume(devices.MakeVolume()),
      dialog(settings, devices.Player(), *volume, devices.Led(), devices.Display()), clock(now) {
    QObject::connect(&notification, &FreedesktopNotification::actionInvoked, &dialog,
                     [this](const QString& key) { OnAction(key); });
}

void RingingReminder::SetAlarm(const QString& name, const QString& text, const QString& file) {
    dialog.name = name;
    dialog.text = text;
    dialog.file = file;
}

void RingingReminder::SetDue(const DateTime& due) {
    dialog.lateNote = LateNote::Text(due, clock.Now());
}

// The notification and the holds end with the dialog, however it ended.
int RingingReminder::Run() {
    sleepInhibitor.Hold(Reason);
    screenSaverInhibitor.Hold(Reason);
    notification.Show(
        dialog.name, NotificationBody(),
        {{SnoozeAction, QStringLiteral("Отложить")}, {OkAction, QStringLiteral("OK")}});
    const int result = dialog.exec();
    notification.Close();
    screenSaverInhibitor.Release();
    sleepInhibitor.Release();
    return result;
}

// Snoozing from the notification takes the span chosen in the dialog, "1 мин" unless changed.
void RingingReminder::OnAction(const QString& key) {
    if (!dialog.isVisible())
        return;
    if (key == SnoozeAction)
        dialog.PressSnooze();
    else if (key == OkAction)
        dialog.PressOk();
}

QString RingingReminder::NotificationBody() const {
    if (dialog.lateNote.isEmpty())
        return dialog.text;
    return dialog.text.isEmpty() ? dialog.lateNote : dialog.text + '\n' + dialog.lateNote;
}
