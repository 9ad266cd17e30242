#include "CAlarmApp.h"

#include "Commands.h"
#include "platform/DataPaths.h"
#include "platform/InstanceChannel.h"
#include "schedule/NotificationService.h"
#include "storage/AlarmFile.h"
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
    for (int i = 0; i < count; ++i) {
        if (alarms[i].state != Off)
            ScheduleAlarm(alarms[i]);
        else
            services.notifications.CancelNotification(alarms[i].handle);
    }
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

bool CAlarmApp::RunReminder() {
    return false;
}
