#pragma once

#include "MainWindow.h"
#include "ReminderDialog.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "schedule/AlarmScheduler.h"
#include "storage/XmlDocument.h"

#include <functional>
#include <memory>

class Clock;
class Devices;
class InstanceChannel;
class NotificationService;

// The application object: everything one process knows, and its start in one of two roles. An
// empty command line makes the main instance (or brings a running one to the front); a
// registration handle makes a reminder instance that rings that alarm.
class CAlarmApp {
public:
    using MainWindowFactory = std::function<std::unique_ptr<MainWindow>(CAlarmApp&)>;
    using ReminderFactory = std::function<std::unique_ptr<ReminderDialog>(CAlarmApp&)>;

    struct Services {
        NotificationService& notifications;
        const Clock& clock;
        InstanceChannel& channel;
        Devices& devices;
        MainWindowFactory makeMainWindow;
        ReminderFactory makeReminder;
        std::function<void()> startScheduler; // makes sure registrations fire while we are away
        std::function<void()> showAbout;
    };

    CAlarmApp(QString commandLine, QString executablePath, Services services);
    ~CAlarmApp();

    bool PrepareStart(); // false: end the process without a window
    bool OpenMainWindow();
    int ShutDown(int exitCode);

    void RegisterAllAlarms();
    bool FindMainWindow() const;
    void ScheduleAlarm(Alarm& alarm);
    // Registers an alarm that is on; an alarm switched off loses its registration.
    void UpdateRegistration(Alarm& alarm);
    // The last stop of a command that neither the list nor the frame took.
    bool OnCommand(int command);

    bool LoadAlarms();
    bool SaveAlarms(); // false when the file could not be written; the main window says so
    bool LoadSettings();
    bool SaveSettings();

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
    bool RunReminder();
    void RingOnce(Alarm& alarm, const DateTime& ringStart);
    void ApplyChoice(Alarm& alarm, int result, int snoozeIndex);
    void BuildPaths();
    bool Saved(bool written);

    QString commandLine;
    QString executablePath;
    Services services;
    AlarmScheduler scheduler;
    std::unique_ptr<MainWindow> mainWindow;
};
