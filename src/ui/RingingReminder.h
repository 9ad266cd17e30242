// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CReminderDlg.h"
#include "app/ReminderDialog.h"
#include "platform/FreedesktopNotification.h"
#include "platform/LogindInhibitor.h"
#include "platform/ScreenSaverInhibitor.h"
#include "platform/WaveVolume.h"

#include <QObject>
#include <memory>

class Clock;
class Devices;

// The reminder dialog on this process's devices and desktop. While it rings the computer stays
// awake (no sleep, no idle, no screen saver) and a desktop notification with the dialog's two
// buttons as actions shows it on a lock screen too; an action presses the dialog's own button.
// Whatever of these the desktop lacks is left out and the dialog rings alone. The desktop is
// reached only once the dialog has painted its first frame (or, for a window that is not painted,
// soon after it shows), so that the buses delay neither the sound nor the window. The volume it
// changes outlives the dialog, so that the output's mute state goes back only after the dialog
// has put the volume back.
class RingingReminder : public QObject, public ReminderDialog {
    Q_OBJECT

public:
    // How long after showing a dialog that paints no frame the desktop is reached all the same.
    static constexpr int DesktopLatestMs = 200;

    RingingReminder(const Settings& settings, Devices& devices);
    // now: the clock by which a late ring tells whether it was due on another day, and the dialog
    // how long ago it rang.
    RingingReminder(const Settings& settings, Devices& devices, const Clock& now);
    ~RingingReminder() override;

    void SetAlarm(const QString& name, const QString& text, const QString& file) override;
    void SetDue(const DateTime& due) override;
    void SetOccurrence(const DateTime& due) override;
    void SetNotSaved(const QString& problem) override;
    void Prepare() override;
    int Run() override;
    // A desktop notification of its own, left on screen when the process ends.
    void TellNotSaved(const QString& message) override;
    int SnoozeIndex() const override { return dialog.snoozeIndex; }

    CReminderDlg& Dialog() { return dialog; }

signals:
    // Its desktop notification shows, under the server's id.
    void NotificationShown(quint32 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Desktop {
        LogindInhibitor sleepInhibitor;
        ScreenSaverInhibitor screenSaverInhibitor;
        FreedesktopNotification notification;
    };

    void ReachDesktop();
    void LeaveDesktop();
    void OnAction(const QString& key);
    QString NotificationBody() const;

    std::unique_ptr<WaveVolume> volume;
    CReminderDlg dialog;
    const Clock& clock;
    std::unique_ptr<Desktop> desktop; // while the dialog runs, from its first frame
};
