#pragma once

#include "CReminderDlg.h"
#include "app/ReminderDialog.h"
#include "platform/FreedesktopNotification.h"
#include "platform/LogindInhibitor.h"
#include "platform/ScreenSaverInhibitor.h"
#include "platform/WaveVolume.h"

#include <memory>

class Clock;
class Devices;

// The reminder dialog on this process's devices and desktop. While it rings the computer stays
// awake (no sleep, no idle, no screen saver) and a desktop notification with the dialog's two
// buttons as actions shows it on a lock screen too; an action presses the dialog's own button.
// Whatever of these the desktop lacks is left out and the dialog rings alone. The volume it
// changes outlives the dialog, so that the output's mute state goes back only after the dialog
// has put the volume back.
class RingingReminder : public ReminderDialog {
public:
    RingingReminder(const Settings& settings, Devices& devices);
    // now: the clock by which a late ring tells whether it was due on another day.
    RingingReminder(const Settings& settings, Devices& devices, const Clock& now);

    void SetAlarm(const QString& name, const QString& text, const QString& file) override;
    void SetDue(const DateTime& due) override;
    int Run() override;
    int SnoozeIndex() const override { return dialog.snoozeIndex; }

    CReminderDlg& Dialog() { return dialog; }

private:
    void OnAction(const QString& key);
    QString NotificationBody() const;

    std::unique_ptr<WaveVolume> volume;
    CReminderDlg dialog;
    const Clock& clock;
    LogindInhibitor sleepInhibitor;
    ScreenSaverInhibitor screenSaverInhibitor;
    FreedesktopNotification notification;
};
