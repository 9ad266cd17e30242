// SPDX-License-Identifier: GPL-3.0-or-later
#include "CReminderDlg.h"

#include "DialogUnits.h"
#include "RingTimeNote.h"
#include "platform/DisplayPower.h"
#include "platform/NotificationLed.h"
#include "platform/SoundPlayer.h"
#include "platform/WaveVolume.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

namespace {
constexpr int RampPeriodMs = 1000;

// Percent of full scale, the fraction dropped; above 100 % it wraps as 16 bits do.
quint16 LevelOf(quint8 percent) {
    return quint16(quint32(percent) * 65535 / 100);
}

quint32 BothChannels(quint16 level) {
    return quint32(level) * 65537;
}

// To assistive technology the reminder is an alert, which a screen reader reads out whole.
QAccessibleInterface* AlertFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("CReminderDlg") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::AlertMessage);
    return nullptr;
}
} // namespace

CReminderDlg::CReminderDlg(const Settings& settings, SoundPlayer& player, WaveVolume& volume,
                           NotificationLed& led, DisplayPower& display, const Clock& clock)
    : settings(settings), player(player), volume(volume), led(led), display(display), clock(clock),
      inputGuard(this, InputGuardMs) {
    static const bool alertRole = (QAccessible::installFactory(AlertFactory), true);
    Q_UNUSED(alertRole);
    ui.setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // A key meant for another window must not dismiss or snooze an alarm.
    setAttribute(Qt::WA_ShowWithoutActivating);
    ResizeToTemplate(135, 122);
    ui.nameLabel->setMinimumHeight(DialogUnits::Size(this, 0, 22).height());
    ui.textLabel->setMinimumHeight(DialogUnits::Size(this, 0, 38).height());
    ui.snoozeButton->setMinimumWidth(DialogUnits::Width(this, 50));
    ui.snoozeList->setMinimumWidth(DialogUnits::Width(this, 48));
    ui.okButton->setMinimumWidth(DialogUnits::Width(this, 112));
    exchange.Text(ui.nameLabel, &name);
    exchange.Text(ui.textLabel, &text);
    exchange.Index(ui.snoozeList, &snoozeIndex);
    connect(ui.okButton, &QPushButton::clicked, this, &CReminderDlg::accept);
    connect(ui.snoozeButton, &QPushButton::clicked, this, &CReminderDlg::OnSnooze);
    connect(&soundTimer, &QTimer::timeout, this, [this] { OnTimer(SoundTimer); });
    connect(&rampTimer, &QTimer::timeout, this, [this] { OnTimer(RampTimer); });
    connect(&rangTimer, &QTimer::timeout, this, &CReminderDlg::ShowRang);
}

CReminderDlg::~CReminderDlg() {
    OnDestroy();
}

// Runs as exec() does but without Qt's modality: a modal window is activated whatever it asks,
// and would take the keyboard from the window the user types in. The reminder is the only window
// of its process, so there is nothing for it to block.
int CReminderDlg::exec() {
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    return result();
}

// Runs once, after the fields are shown; showing the dialog again is no new ring.
void CReminderDlg::OnInitDialog() {
    if (phase != Phase::Constructed)
        return;
    phase = Phase::Ringing;
    rangAt = clock.Now();
    inputGuard.Start();
    ShowNotes();
    // The sound first: each of the steps after it may wait for a server.
    soundTimer.start(int(quint32(settings.countSec) * 1000));
    rampTimer.start(RampPeriodMs);
    StartRamp();
    savedVolume = volume.Volume();
    SetOutput(currentVolume);
    player.PlayLooped(file);
    Announce();
    FitText();
    WakeDisplay();
    ledOn = led.GetLedCount() > 0;
    if (ledOn)
        led.SetLed(0, NotificationLed::Blink);
    // OK takes the keys once the window is activated, as if it had taken the focus itself.
    ui.okButton->setFocus();
    raise();
    QApplication::alert(this);
}

// Asked before playing: whether anything can be heard does not depend on the file.
void CReminderDlg::ShowNotes() {
    ui.timeLabel->setText(RingTimeNote::TimeOfDay(alarmTime.IsValid() ? alarmTime : rangAt));
    ui.timeLabel->show();
    ui.lateLabel->setText(lateNote);
    ui.lateLabel->setVisible(!lateNote.isEmpty());
    ui.saveLabel->setText(saveNote);
    ui.saveLabel->setVisible(!saveNote.isEmpty());
    ui.soundLabel->setVisible(!player.HasOutput());
}

// A screen reader tells the ring as an alert: the alarm's name, then its text, its time, when it
// was due and why nothing is heard, as the dialog shows them.
void CReminderDlg::Announce() {
    setAccessibleName(name);
    QStringList about{text};
    for (const QLabel* note : {ui.timeLabel, ui.lateLabel, ui.saveLabel, ui.soundLabel}) {
        if (!note->isHidden())
            about << note->text();
    }
    setAccessibleDescription(about.join(QLatin1Char('\n')));
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

// A long name or text makes the dialog taller, as far as the screen allows, rather than run
// under the buttons.
void CReminderDlg::FitText() {
    const int needed = std::min(heightForWidth(width()), screen()->availableGeometry().height());
    if (needed <= height())
        return;
    resize(width(), needed);
    adjustPosition(nullptr);
}

void CReminderDlg::WakeDisplay() {
    if (display.SupportsPowerOn())
        display.PowerOn();
}

// Over countSecUp seconds, or over countSec when countSecUp is 0. A ramp time of 0 makes the
// step infinite (or not a number when the levels are equal), which the first tick settles.
void CReminderDlg::StartRamp() {
    currentVolume = LevelOf(settings.procFrom);
    endVolume = LevelOf(settings.procTo);
    const quint16 rampTime = settings.countSecUp != 0 ? settings.countSecUp : settings.countSec;
    volumeStep = double(qint32(endVolume) - qint32(currentVolume)) / double(rampTime);
}

void CReminderDlg::OnTimer(int id) {
    if (id == SoundTimer)
        StopRinging();
    else if (id == RampTimer)
        OnRampTimer();
}

// The stored level is truncated on every tick, so a step's fraction is lost each time and the
// ramp may end later than its time, or, with a step below 1, never. A sum below 0 only comes
// from an infinite downward step: that ramp, like an infinite upward one, ends at once.
void CReminderDlg::OnRampTimer() {
    if (currentVolume == endVolume) {
        rampTimer.stop();
        return;
    }
    const double sum = double(currentVolume) + volumeStep;
    currentVolume = (double(endVolume) < sum || sum < 0) ? endVolume : quint16(sum);
    SetOutput(currentVolume);
}

bool CReminderDlg::IsTimerActive(int id) const {
    if (id == SoundTimer)
        return soundTimer.isActive();
    return id == RampTimer && rampTimer.isActive();
}

// The ramp goes on, so a volume put back here is raised again by its next tick until its end.
void CReminderDlg::StopRinging() {
    soundTimer.stop();
    player.Stop();
    volume.SetVolume(savedVolume);
    if (phase == Phase::Ringing && !rangTimer.isActive()) {
        ShowRang();
        rangTimer.start(RangRefreshMs);
    }
}

// Silent now, the reminder says when it rang, for a user who comes to it later.
void CReminderDlg::ShowRang() {
    ui.rangLabel->setText(RingTimeNote::Rang(rangAt, clock.Now()));
    if (ui.rangLabel->isHidden()) {
        ui.rangLabel->show();
        FitText();
    }
}

void CReminderDlg::mousePressEvent(QMouseEvent* event) {
    if (phase == Phase::Ringing)
        StopRinging();
    ModalDialog::mousePressEvent(event);
}

void CReminderDlg::PressOk() {
    ui.okButton->click();
}

void CReminderDlg::PressSnooze() {
    ui.snoozeButton->click();
}

// The list always has a selection, so taking the fields cannot fail.
void CReminderDlg::OnSnooze() {
    exchange.Take();
    done(SnoozeResult);
}

void CReminderDlg::done(int result) {
    ModalDialog::done(result);
    OnDestroy();
}

void CReminderDlg::OnDestroy() {
    if (phase != Phase::Ringing)
        return;
    phase = Phase::Closed;
    rampTimer.stop();
    rangTimer.stop();
    StopRinging();
    if (ledOn)
        led.SetLed(0, NotificationLed::Off);
}

void CReminderDlg::SetOutput(quint16 level) {
    volume.SetVolume(BothChannels(level));
}
