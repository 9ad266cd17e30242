#pragma once

#include "CReminderDlg.h"
#include "app/ReminderDialog.h"
#include "platform/WaveVolume.h"

#include <memory>

class Devices;

// The reminder dialog on this process's devices. The volume it changes outlives the dialog, so
// that the output's mute state goes back only after the dialog has put the volume back.
class RingingReminder : public ReminderDialog {
public:
    RingingReminder(const Settings& settings, Devices& devices);

    void SetAlarm(const QString& name, const QString& text, const QString& file) override;
    int Run() override;
    int SnoozeIndex() const override { return dialog.snoozeIndex; }

private:
    std::unique_ptr<WaveVolume> volume;
    CReminderDlg dialog;
};
