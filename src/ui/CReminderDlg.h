// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DialogResult.h"
#include "InputGuard.h"
#include "LateBridgeShowing.h"
#include "ModalDialog.h"
#include "model/DateTime.h"
#include "model/Settings.h"
#include "model/SystemClock.h"
#include "ui_CReminderDlg.h"

#include <QTimer>

class DisplayPower;
class NotificationLed;
class SoundPlayer;
class WaveVolume;

// The reminder of one alarm. From the moment it is shown it wakes the display, blinks LED 0,
// loops the alarm's sound for countSec seconds and raises the output volume once a second from
// procFrom to procTo percent; a tap on the dialog silences it. It stays above other windows and
// asks for the user's attention without taking the keyboard focus from the window the user types
// in; keys and clicks that reach it in its first InputGuardMs are ignored (PressOk and PressSnooze
// work at once). Name and text show as plain text, under them the alarm's time of day and, once
// the sound has stopped, when it rang and how long ago by `clock`, kept current. The caller sets
// name, text and file (and lateNote and alarmTime for a late ring), runs exec() and reads the
// result (OkResult, SnoozeResult, or CancelResult when the window was closed) and snoozeIndex.
// However it ends, the sound stops, the volume found at the start is put back and the LED goes off.
// The devices are the caller's and must outlive the dialog.
class CReminderDlg : public ModalDialog {
    Q_OBJECT

public:
    enum TimerId { SoundTimer = 1, RampTimer = 2 };
    static constexpr int InputGuardMs = 1500;
    // How often the "rang at" line reads the clock again, so that it follows a clock that is set.
    static constexpr int RangRefreshMs = 1000;

    CReminderDlg(const Settings& settings, SoundPlayer& player, WaveVolume& volume,
                 NotificationLed& led, DisplayPower& display,
                 const Clock& clock = SystemClock::Instance());
    ~CReminderDlg() override;

    int exec() override;
    void done(int result) override;
    void OnTimer(int id);
    bool IsTimerActive(int id) const;
    bool TakesInput() const { return !inputGuard.Guarding(); }
    // What a click on the button does, for the desktop notification's actions.
    void PressOk();
    void PressSnooze();

    QString name;
    QString text;
    qint32 snoozeIndex = 0; // the item of the snooze list, 0 = "1 мин"
    QString file;           // the sound file, full path
    QString lateNote;       // when it was due, for a ring that comes late; empty when on time
    QString saveNote;       // why the ring's change could not be saved; empty when it was
    // The time of day the alarm was due; invalid: the moment the dialog shows, as for a ring on
    // time.
    DateTime alarmTime = DateTime::Invalid();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    enum class Phase { Constructed, Ringing, Closed };

    void OnInitDialog() override;
    void ShowNotes();
    void ShowRang();
    void Announce();
    void FitText();
    void WakeDisplay();
    void StartRamp();
    void OnRampTimer();
    void StopRinging();
    void OnSnooze();
    void OnDestroy();
    void SetOutput(quint16 level);

    Ui::CReminderDlg ui;
    const Settings settings;
    SoundPlayer& player;
    WaveVolume& volume;
    NotificationLed& led;
    DisplayPower& display;
    const Clock& clock;
    QTimer soundTimer;
    QTimer rampTimer;
    QTimer rangTimer;
    InputGuard inputGuard;
    LateBridgeShowing lateBridge{*this};
    Phase phase = Phase::Constructed;
    DateTime rangAt = DateTime::Invalid(); // when it began to ring

    quint16 currentVolume = 0; // the level the ramp set last
    quint16 endVolume = 0;
    double volumeStep = 0;   // level added on each ramp tick
    quint32 savedVolume = 0; // the output volume found when ringing began
    bool ledOn = false;      // LED 0 blinks and goes off at closing
};
