// SPDX-License-Identifier: GPL-3.0-or-later
#include "CAlarmApp.h"

#include "Commands.h"
#include "model/Clock.h"
#include "platform/DaemonWatch.h"
#include "platform/DataPaths.h"
#include "platform/Devices.h"
#include "platform/FileLock.h"
#include "platform/InstanceChannel.h"
#include "schedule/NotificationService.h"
#include "schedule/Snooze.h"
#include "storage/AlarmFile.h"
#include "storage/DecimalText.h"
#include "storage/SettingsFile.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cerrno>

CAlarmApp::CAlarmApp(QString commandLine, QString executablePath, Services services)
    : commandLine(std::move(commandLine)), executablePath(std::move(executablePath)),
      services(std::move(services)),
      scheduler(this->services.notifications, this->services.clock, this->executablePath) {}

CAlarmApp::~CAlarmApp() = default;

bool CAlarmApp::PrepareStart() {
    if (FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::Front);
        if (commandLine.isEmpty())
            return false;
    }
    services.daemon.KeepRunning();
    xmlDocument.reset(new (std::nothrow) XmlDocument);
    if (!xmlDocument) {
        QMessageBox::critical(nullptr, QStringLiteral("Ошибка"),
                              QStringLiteral("Ошибка CoCreateInstance"));
        return false;
    }
    BuildPaths();
    LoadAlarms();
    LoadSettings();
    if (!commandLine.isEmpty())
        return RunReminder();
    RegisterAllAlarms();
    return true;
}

void CAlarmApp::BuildPaths() {
    const QString folder = DataPaths::DataFolder(executablePath);
    alarmsPath = folder + QStringLiteral("alarms.xml");
    settingsPath = folder + QStringLiteral("settings.xml");
    lockPath = folder + QStringLiteral(".alarms.xml.lock");
}

bool CAlarmApp::OpenMainWindow() {
    // Two reminders dismissed at once may both have found no main window: the one that did not
    // get to listen tells the other, rather than open a second window that hears nothing.
    if (!services.channel.Listen() && FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
        services.channel.Send(InstanceChannel::Message::Front);
        return false;
    }
    mainWindow = services.makeMainWindow(*this);
    QObject::connect(&services.channel, &InstanceChannel::FrontRequested,
                     [this] { mainWindow->BringToFront(); });
    QObject::connect(&services.channel, &InstanceChannel::AlarmsChanged,
                     [this] { mainWindow->ReloadAlarms(); });
    QObject::connect(&services.daemon, &DaemonWatch::ProblemChanged, [this] { RefreshProblems(); });
    mainWindow->Show();
    RefreshProblems();
    return true;
}

int CAlarmApp::ShutDown(int exitCode) {
    return exitCode;
}

void CAlarmApp::RegisterAllAlarms() {
    ChangeAlarms([this](AlarmTable& table) { return RegisterEach(table); });
}

// Only new handles make it save (a failed creation too, whose 0 replaces a stale handle).
bool CAlarmApp::RegisterEach(AlarmTable& table) {
    bool handlesChanged = false;
    const int count = table.Count();
    for (int i = 0; i < count; ++i) {
        const quint32 handle = table[i].handle;
        UpdateRegistration(table[i]);
        handlesChanged = handlesChanged || table[i].handle != handle;
    }
    return handlesChanged;
}

bool CAlarmApp::ChangeAlarms(const Change& change) {
    const FileLock lock(lockPath);
    lastChangeLocked = lock.Held();
    if (!lock.Held()) {
        problems.SetSaveError(lock.Error(), alarmsPath);
        LoadAlarms();
        RefreshProblems();
        return false;
    }
    ReadAlarmsUnlessCurrent();
    const bool changed = change(alarms);
    bool saved = true;
    if (changed || scheduler.NeedsSave()) {
        saved = SaveAlarms();
        problems.SetSaveError(saved ? 0 : xmlDocument->SaveError(), alarmsPath);
    }
    if (saved) {
        problems.SetMoves(scheduler.Commit());
    } else {
        problems.AddStale(scheduler.Abandon());
        LoadAlarms(); // the table shows what will ring: the file as it is
    }
    RefreshProblems();
    return saved;
}

void CAlarmApp::UpdateRegistration(Alarm& alarm) {
    if (alarm.state != Off)
        ScheduleAlarm(alarm);
    else
        CancelNotification(alarm.handle);
}

bool CAlarmApp::FindMainWindow() const {
    return services.channel.MainInstanceRuns();
}

void CAlarmApp::ScheduleAlarm(Alarm& alarm) {
    scheduler.ScheduleAlarm(alarm);
}

void CAlarmApp::CancelNotification(quint32 handle) {
    scheduler.CancelNotification(handle);
}

bool CAlarmApp::OnCommand(int command) {
    if (command != CommandAbout)
        return false;
    services.showAbout();
    return true;
}

// Stamped before it reads, so that a file replaced meanwhile is read again next time.
bool CAlarmApp::LoadAlarms() {
    tableStamp = FileStamp::Of(alarmsPath);
    const bool loaded = ::LoadAlarms(*xmlDocument, alarmsPath, alarms, services.clock);
    if (!loaded)
        tableStamp = {};
    return loaded;
}

// A table that holds the file as it is needs no second reading: a change by another process
// replaces the file, and so its stamp.
void CAlarmApp::ReadAlarmsUnlessCurrent() {
    if (tableStamp.IsEmpty() || tableStamp != FileStamp::Of(alarmsPath))
        LoadAlarms();
}

bool CAlarmApp::SaveAlarms() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = ::SaveAlarms(*xmlDocument, alarmsPath, alarms);
    QGuiApplication::restoreOverrideCursor();
    tableStamp = written ? FileStamp::Of(alarmsPath) : FileStamp();
    return written;
}

bool CAlarmApp::LoadSettings() {
    return ::LoadSettings(*xmlDocument, settingsPath, settings);
}

// Only the main window writes the settings, so they need no lock.
bool CAlarmApp::SaveSettings() {
    const bool written = ::SaveSettings(*xmlDocument, settingsPath, settings);
    problems.SetSaveError(written ? 0 : xmlDocument->SaveError(), settingsPath);
    RefreshProblems();
    return written;
}

void CAlarmApp::RefreshProblems() {
    problems.SetScheduler(services.daemon.Problem());
    if (mainWindow)
        mainWindow->ShowProblems();
}

QStringList CAlarmApp::ProblemMessages() const {
    return problems.Messages(alarms, services.clock.Now());
}

QString CAlarmApp::AlarmProblem(const Alarm& alarm, const DateTime& now) const {
    return problems.AlarmProblem(alarm, now);
}

// Rings the alarm named by the command line, then applies the dismissal or the snooze. Each of
// the two is one change of the file, so what other processes saved meanwhile is kept.
bool CAlarmApp::RunReminder() {
    const DateTime ringStart = services.clock.Now();
    const std::optional<Ring> ring = TakeRing(ParseHandle(commandLine).value_or(0), ringStart);
    if (!ring)
        return false;
    // The sound loads and the sound server is reached while the dialog is being made.
    services.devices.PrepareRing(ring->file);
    // A running main window learns of it now, so that it shows the alarm off while it rings.
    if (FindMainWindow())
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
    const std::unique_ptr<ReminderDialog> dialog = services.makeReminder(*this);
    dialog->SetAlarm(ring->name, ring->text, ring->file);
    // The computer was off or asleep, or the scheduler did not run: the user learns it is late.
    if (ring->due.IsValid() && ring->due.AddSpan(0, 0, 1, 0) < ringStart)
        dialog->SetDue(ring->due);
    const int result = dialog->Run();

    if (!ApplyChoice(ring->handle, result, dialog->SnoozeIndex()))
        return false;
    if (FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
        services.channel.Send(InstanceChannel::Message::Front);
        return false;
    }
    RegisterAllAlarms();
    return true;
}

// Under the lock: claims the registration that started us, so that a second start for the same
// occurrence rings nothing, and takes the alarm's ring before the dialog opens. No registration
// has handle 0: a command line that holds no number names no alarm. Switching an alarm off
// cancels its registration, but not a snooze's extra ring, so an alarm that is off is not rung.
std::optional<CAlarmApp::Ring> CAlarmApp::TakeRing(quint32 handle, const DateTime& ringStart) {
    std::optional<Ring> ring;
    ChangeAlarms([&](AlarmTable& table) {
        const LaunchClaim claim = services.claimLaunch ? services.claimLaunch() : LaunchClaim{};
        const int index = handle == 0 || claim.outcome == LaunchClaim::Repeat
                              ? AlarmTable::NotFound
                              : table.FindByHandle(handle);
        if (index == AlarmTable::NotFound || table[index].state == Off)
            return false;
        Alarm& alarm = table[index];
        ring = Ring{0, alarm.name, alarm.text, alarm.file, claim.due};
        RingOnce(alarm, ringStart);
        ring->handle = alarm.handle;
        return true;
    });
    // A failed save still rings: the user must hear the alarm; the file keeps it switched on.
    // So does a lock that did not come: the alarm rings as the file holds it, unclaimed, which
    // lets the scheduler start it again rather than lose it.
    if (!ring && !lastChangeLocked) {
        const int index = handle == 0 ? AlarmTable::NotFound : alarms.FindByHandle(handle);
        if (index != AlarmTable::NotFound && alarms[index].state != Off)
            ring = Ring{handle, alarms[index].name, alarms[index].text, alarms[index].file, {}};
    }
    return ring;
}

// The registration that fired is gone, and the occurrence that rang is not due again. An Always
// alarm is registered for its next occurrence at once, so that it rings next time even if this
// process dies while ringing.
void CAlarmApp::RingOnce(Alarm& alarm, const DateTime& ringStart) {
    scheduler.JustRang(alarm.handle, ringStart.AddSpan(0, 0, 0, 1));
    if (alarm.state == Always)
        ScheduleAlarm(alarm);
    else
        alarm.state = Off;
}

// Answers false when the alarm is gone from the file (deleted, or given a new handle by an edit).
bool CAlarmApp::ApplyChoice(quint32 handle, int result, int snoozeIndex) {
    bool found = false;
    ChangeAlarms([&](AlarmTable& table) {
        const int index = table.FindByHandle(handle);
        found = index != AlarmTable::NotFound;
        if (found)
            ApplyChoice(table[index], result, snoozeIndex);
        return found;
    });
    return found;
}

void CAlarmApp::ApplyChoice(Alarm& alarm, int result, int snoozeIndex) {
    if (result == ReminderDialog::SnoozeResult) {
        const DateTime moment = Snooze(snoozeIndex).Moment(alarm.time, services.clock.Now());
        if (alarm.state == Always) {
            scheduler.RegisterExtraRing(alarm, moment);
            return;
        }
        alarm.state = Once;
        alarm.time = moment;
        scheduler.ScheduleSnoozed(alarm, moment);
    } else if (alarm.state == Always) {
        ScheduleAlarm(alarm);
    } else {
        alarm.state = Off;
        CancelNotification(alarm.handle);
    }
}
