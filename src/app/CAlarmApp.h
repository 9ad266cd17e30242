// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AlarmBook.h"
#include "MainWindow.h"
#include "ReminderDialog.h"
#include "model/Settings.h"
#include "platform/MissedRingFailures.h"
#include "schedule/LaunchClaim.h"
#include "schedule/RingRecords.h"
#include "storage/XmlDocument.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Devices;
class InstanceChannel;
class LeftNotifications;
class NotificationService;
class DaemonWatch;

// The application object: everything one process knows, and its start in one of two roles. An
// empty command line makes the main instance (or brings a running one to the front); a
// registration handle makes a reminder instance that rings that alarm. Its alarms are the book's;
// every change of them goes through the book's intents.
class CAlarmApp {
public:
    using MainWindowFactory = std::function<std::unique_ptr<MainWindow>(CAlarmApp&)>;
    // `ring`: the ring the dialog is for (0 for a start by hand).
    using ReminderFactory =
        std::function<std::unique_ptr<ReminderDialog>(CAlarmApp&, quint32 ring)>;

    struct Services {
        NotificationService& registrations;
        RingRecords& rings;
        const Clock& clock;
        InstanceChannel& channel;
        Devices& devices;
        DaemonWatch& daemon;     // makes sure registrations fire while we are away
        LeftNotifications& left; // what killed reminders of the rings we take left on screen
        MainWindowFactory makeMainWindow;
        ReminderFactory makeReminder;
        std::function<void()> showAbout;
        // Starts a reminder for each ring the daemon could not make or that ended unanswered;
        // answers those it could not start.
        std::function<MissedRingFailures()> startMissed = nullptr;
    };

    CAlarmApp(QString commandLine, QString executablePath, Services services);
    ~CAlarmApp();

    bool PrepareStart();   // false: end the process without a window
    bool OpenMainWindow(); // false: another main window runs, and was told to come forward
    int ShutDown(int exitCode);

    void RegisterAllAlarms();
    bool FindMainWindow() const;
    // The last stop of a command that neither the list nor the frame took.
    bool OnCommand(int command);

    AlarmBook& Book() { return book; }
    const AlarmBook& Book() const { return book; }
    const Settings& CurrentSettings() const { return settings; }
    // Saves the settings as the user confirmed them; false when the file could not be written,
    // which the book's problems then say.
    bool ChangeSettings(const Settings& changed);
    const QString& SettingsPath() const { return settingsPath; }

    // The reminder's desktop notification for `ring` shows, under the server's id.
    void NotificationShown(quint32 ring, quint32 id);

    Devices& DevicesOf() const { return services.devices; }
    const Clock& ClockOf() const { return services.clock; }
    MainWindow* Window() const { return mainWindow.get(); }

    const QString title = QCoreApplication::translate("CAlarmApp", "Напоминания");
    // How often the main window tries again a choice or a registration that could not be saved.
    static constexpr int RetryMs = 10000;
    // How long after a reminder's last word the main window registers every alarm again.
    static constexpr int SettleMs = 1000;

private:
    bool RunReminder();
    std::unique_ptr<ReminderDialog> PrepareReminder(quint32 handle);
    void BuildPaths();
    bool LoadSettings();
    void ShowDaemonProblem();
    bool Prepared() const;
    LaunchClaim Claim();
    void FinishRing();
    void AnswerRing(bool answered);
    void RingMissed();
    // The choices of earlier rings that could not be saved, and the registrations that failed:
    // tried again by every process that may save.
    bool ApplyKeptChoices();
    void RetryFailedSaves();
    void RetryWhileWaiting();
    void TellChoiceNotSaved(ReminderDialog& dialog, KeptChoice choice);

    QString commandLine;
    QString executablePath;
    Services services;
    RingLaunch launch; // what started this process, and the ring it rings
    std::unique_ptr<XmlDocument> xmlDocument;
    AlarmBook book;
    Settings settings;
    QString settingsPath;
    bool settingsWritable = true;
    std::unique_ptr<MainWindow> mainWindow;
    QTimer retryTimer;  // while a choice or a registration waits, in the main window
    QTimer settleTimer; // a burst of reminders' changes is over
    bool choicesWait = false;
};
