// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AlarmProblems.h"
#include "MainWindow.h"
#include "ReminderDialog.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "platform/FileStamp.h"
#include "schedule/AlarmScheduler.h"
#include "schedule/LaunchClaim.h"
#include "storage/XmlDocument.h"

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Devices;
class InstanceChannel;
class NotificationService;
class DaemonWatch;

// The application object: everything one process knows, and its start in one of two roles. An
// empty command line makes the main instance (or brings a running one to the front); a
// registration handle makes a reminder instance that rings that alarm.
class CAlarmApp {
public:
    using MainWindowFactory = std::function<std::unique_ptr<MainWindow>(CAlarmApp&)>;
    using ReminderFactory = std::function<std::unique_ptr<ReminderDialog>(CAlarmApp&)>;
    // Changes the table as the file holds it; answers whether it changed anything.
    using Change = std::function<bool(AlarmTable&)>;

    struct Services {
        NotificationService& notifications;
        const Clock& clock;
        InstanceChannel& channel;
        Devices& devices;
        DaemonWatch& daemon; // makes sure registrations fire while we are away
        MainWindowFactory makeMainWindow;
        ReminderFactory makeReminder;
        std::function<void()> showAbout;
        std::function<LaunchClaim()> claimLaunch; // takes over the registration that started us
    };

    CAlarmApp(QString commandLine, QString executablePath, Services services);
    ~CAlarmApp();

    bool PrepareStart();   // false: end the process without a window
    bool OpenMainWindow(); // false: another main window runs, and was told to come forward
    int ShutDown(int exitCode);

    void RegisterAllAlarms();
    bool FindMainWindow() const;
    // The one way the alarm file changes, in every process: under the file's lock it is read
    // again, `change` applies this process's own change to it, the file is saved when something
    // changed, and only then are registrations moved or cancelled. The lock is held for
    // milliseconds, never across a dialog. Answers whether the change reached the file; a
    // failure is kept in Problems() and the table then holds the file as it is.
    bool ChangeAlarms(const Change& change);
    // Within a change: registers an alarm that is on, cancels the registration of one that is off.
    void UpdateRegistration(Alarm& alarm);
    void ScheduleAlarm(Alarm& alarm);
    void CancelNotification(quint32 handle);
    // The last stop of a command that neither the list nor the frame took.
    bool OnCommand(int command);

    bool LoadAlarms();
    bool LoadSettings();
    bool SaveSettings(); // false when the file could not be written; the main window says so

    // Looks again at what keeps alarms from ringing and has the main window show it.
    void RefreshProblems();
    // Why alarms will not ring, one text per cause; and why this one will not.
    QStringList ProblemMessages() const;
    QString AlarmProblem(const Alarm& alarm, const DateTime& now) const;

    NotificationService& Notifications() const { return services.notifications; }
    Devices& DevicesOf() const { return services.devices; }
    const Clock& ClockOf() const { return services.clock; }
    MainWindow* Window() const { return mainWindow.get(); }

    AlarmTable alarms;
    const QString title = QStringLiteral("Напоминания");
    Settings settings;
    QString alarmsPath;
    QString settingsPath;
    std::unique_ptr<XmlDocument> xmlDocument;

private:
    struct Ring {
        quint32 handle = 0; // the alarm's handle once it rang (an Always alarm gets a new one)
        QString name, text, file;
        DateTime due; // when the registration that started us fell due; invalid: not known
    };

    bool RunReminder();
    std::optional<Ring> TakeRing(quint32 handle, const DateTime& ringStart);
    void RingOnce(Alarm& alarm, const DateTime& ringStart);
    bool ApplyChoice(quint32 handle, int result, int snoozeIndex);
    void ApplyChoice(Alarm& alarm, int result, int snoozeIndex);
    bool RegisterEach(AlarmTable& table);
    void BuildPaths();
    bool SaveAlarms();
    void ReadAlarmsUnlessCurrent();

    QString commandLine;
    QString executablePath;
    Services services;
    AlarmScheduler scheduler;
    std::unique_ptr<MainWindow> mainWindow;
    QString lockPath;
    bool lastChangeLocked = true;
    FileStamp tableStamp; // the version of the alarm file that `alarms` holds; empty: unknown
    AlarmProblems problems;
};
