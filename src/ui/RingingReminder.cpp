// SPDX-License-Identifier: GPL-3.0-or-later
#include "RingingReminder.h"

#include "LateNote.h"
#include "model/SystemClock.h"
#include "platform/Devices.h"
#include "platform/TerminationSignal.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {
const QString SnoozeAction = QStringLiteral("snooze");
const QString OkAction = QStringLiteral("ok");
} // namespace

RingingReminder::RingingReminder(const Settings& settings, Devices& devices)
    : RingingReminder(settings, devices, SystemClock::Instance()) {}

RingingReminder::RingingReminder(const Settings& settings, Devices& devices, const Clock& now)
    : volume(devices.MakeVolume()),
      dialog(settings, devices.Player(), *volume, devices.Led(), devices.Display(), now),
      clock(now) {}

RingingReminder::~RingingReminder() {
    LeaveDesktop();
}

void RingingReminder::SetAlarm(const QString& name, const QString& text, const QString& file) {
    dialog.name = name;
    dialog.text = text;
    dialog.file = file;
}

void RingingReminder::SetDue(const DateTime& due) {
    dialog.lateNote = LateNote::Text(due, clock.Now());
    dialog.alarmTime = due;
}

void RingingReminder::SetOccurrence(const DateTime& due) {
    dialog.alarmTime = due;
}

void RingingReminder::SetNotSaved(const QString& problem) {
    dialog.saveNote = problem;
}

void RingingReminder::TellNotSaved(const QString& message) {
    FreedesktopNotification told;
    told.Show(dialog.name, message, {});
    told.Leave();
}

// Polished and its native window made, unmapped, so that showing it maps it and paints. The
// pointer's shape, too, which the first show would load from the cursor theme's files.
void RingingReminder::Prepare() {
    dialog.ensurePolished();
    dialog.winId();
    if (QWindow* window = dialog.windowHandle())
        window->setCursor(dialog.cursor());
}

// The notification and the holds end with the dialog, however it ended: told to end as well.
int RingingReminder::Run() {
    const TerminationSignal termination;
    connect(&termination, &TerminationSignal::Received, &dialog,
            [this] { dialog.done(Interrupted); });
    dialog.installEventFilter(this);
    QTimer::singleShot(DesktopLatestMs, this, &RingingReminder::ReachDesktop);
    const int result = dialog.exec();
    dialog.removeEventFilter(this);
    LeaveDesktop();
    return result;
}

// Reached once the first frame is through, from the event loop.
bool RingingReminder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &dialog && event->type() == QEvent::Paint) {
        dialog.removeEventFilter(this);
        QTimer::singleShot(0, this, &RingingReminder::ReachDesktop);
    }
    return false;
}

void RingingReminder::ReachDesktop() {
    if (desktop || !dialog.isVisible())
        return;
    desktop = std::make_unique<Desktop>();
    connect(&desktop->notification, &FreedesktopNotification::actionInvoked, this,
            &RingingReminder::OnAction);
    connect(&desktop->notification, &FreedesktopNotification::shown, this,
            &RingingReminder::NotificationShown);
    const QString reason = tr("Звенит напоминание");
    desktop->sleepInhibitor.Hold(reason);
    desktop->screenSaverInhibitor.Hold(reason);
    desktop->notification.Show(dialog.name, NotificationBody(),
                               {{SnoozeAction, tr("Отложить")}, {OkAction, tr("OK")}});
}

void RingingReminder::LeaveDesktop() {
    if (!desktop)
        return;
    desktop->notification.Close();
    desktop->screenSaverInhibitor.Release();
    desktop->sleepInhibitor.Release();
    desktop.reset();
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
    QStringList lines;
    for (const QString& line : {dialog.text, dialog.lateNote, dialog.saveNote})
        if (!line.isEmpty())
            lines << line;
    return lines.join(QLatin1Char('\n'));
}
