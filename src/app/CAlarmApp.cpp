#include "CAlarmApp.h"

#include "Commands.h"
#include "model/Clock.h"
#include "platform/DataPaths.h"
#include "platform/InstanceChannel.h"
#include "schedule/NotificationService.h"
#include "schedule/Snooze.h"
#include "storage/AlarmFile.h"
#include "storage/DecimalText.h"
#include "storage/SettingsFile.h"

#include <QGuiApplication>
#include <QMessageBox>

CAlarmApp::CAlarmApp(QString commandLine, QString executablePath, Services services)
    : commandLine(std::move(commandLine)), executablePath(std::move(executablePath)),
      services(std::move(services)),
      scheduler(this->services.notifications, this->services.clock, this->executablePath,
                [this] { return SaveAlarms(); }) {}

CAlarmApp::~CAlarmApp() = default;

bool CAlarmApp::PrepareStart() {
    if (FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::Front);
        if (commandLine.isEmpty())
            return false;
    }
    services.startScheduler();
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
}

bool CAlarmApp::OpenMainWindow() {
    mainWindow = services.makeMainWindow(*this);
    QObject::connect(&services.channel, &InstanceChannel::FrontRequested,
                     [this] { mainWindow->BringToFront(); });
    QObject::connect(&services.channel, &InstanceChannel::AlarmsChanged,
                     [this] { mainWindow->ReloadAlarms(); });
    services.channel.Listen();
    mainWindow->Show();
    return true;
}

int CAlarmApp::ShutDown(int exitCode) {
    return exitCode;
}

void CAlarmApp::RegisterAllAlarms() {
    const int count = alarms.Count();
    for (int i = 0; i < count; ++i)
        UpdateRegistration(alarms[i]);
}

void CAlarmApp::UpdateRegistration(Alarm& alarm) {
    if (alarm.state != Off)
        ScheduleAlarm(alarm);
    else
        services.notifications.CancelNotification(alarm.handle);
}

bool CAlarmApp::FindMainWindow() const {
    return services.channel.MainInstanceRuns();
}

void CAlarmApp::ScheduleAlarm(Alarm& alarm) {
    scheduler.ScheduleAlarm(alarm);
}

bool CAlarmApp::OnCommand(int command) {
    if (command != CommandAbout)
        return false;
    services.showAbout();
    return true;
}

bool CAlarmApp::LoadAlarms() {
    return ::LoadAlarms(*xmlDocument, alarmsPath, alarms, services.clock);
}

bool CAlarmApp::SaveAlarms() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = ::SaveAlarms(*xmlDocument, alarmsPath, alarms);
    QGuiApplication::restoreOverrideCursor();
    return Saved(written);
}

bool CAlarmApp::LoadSettings() {
    return ::LoadSettings(*xmlDocument, settingsPath, settings);
}

bool CAlarmApp::SaveSettings() {
    return Saved(::SaveSettings(*xmlDocument, settingsPath, settings));
}

bool CAlarmApp::Saved(bool written) {
    if (!written && mainWindow)
        mainWindow->ShowSaveFailure();
    return written;
}

// Rings the alarm named by the command line, then applies the dismissal or the snooze. The file
// is saved before the dialog opens and read again after it closes, so what the main instance
// saved meanwhile is kept.
bool CAlarmApp::RunReminder() {
    const DateTime ringStart = services.clock.Now();
    // No registration has handle 0: a command line that holds no number names no alarm.
    quint32 handle = quint32(ParseDecimal(commandLine));
    const int index = handle == 0 ? AlarmTable::NotFound : alarms.FindByHandle(handle);
    // Switching an alarm off cancels its registration, but not a snooze's extra ring.
    if (index == AlarmTable::NotFound || alarms[index].state == Off)
        return false;
    const std::unique_ptr<ReminderDialog> dialog = services.makeReminder(*this);
    Alarm& ringing = alarms[index];
    dialog->SetAlarm(ringing.name, ringing.text, ringing.file);
    RingOnce(ringing, ringStart);
    handle = ringing.handle;
    const int result = dialog->Run();

    LoadAlarms();
    const int reloaded = alarms.FindByHandle(handle);
    if (reloaded == AlarmTable::NotFound)
        return false;
    ApplyChoice(alarms[reloaded], result, dialog->SnoozeIndex());
    SaveAlarms();
    if (FindMainWindow()) {
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
        services.channel.Send(InstanceChannel::Message::Front);
        return false;
    }
    RegisterAllAlarms();
    return true;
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
    SaveAlarms();
    // A running main window learns of it now, so that its own saves keep the change.
    if (FindMainWindow())
        services.channel.Send(InstanceChannel::Message::AlarmsChanged);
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
        services.notifications.CancelNotification(alarm.handle);
    }
}
