// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AlarmBook.h"
#include "MainWindow.h"
#include "ReminderDialog.h"
#include "model/Settings.h"
#include "platform/MissedRingFailures.h"
#include "schedule/LaunchClaim.h"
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
class NotificationService;
class DaemonWatch;

// The application object: everything one process knows, and its start in one of two roles. An
// empty command line makes the main instance (or brings a running one to the front); a
// registration handle makes a reminder instance that rings that alarm. Its alarms are the book's;
// every change of them goes through the book's intents.
class CAlarmApp {
public:
    using MainWindowFactory = std::function<std::unique_ptr<MainWindow>(CAlarmApp&)>;
    using ReminderFactory = std::function<std::unique_ptr<ReminderDialog>(CAlarmApp&)>;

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
        // The ring claimLaunch took is done: the user's choice is saved, or there is nothing to
        // ring. Until then the scheduler keeps it, to ring again should this process end first.
        std::function<bool()> finishRing;
        // Starts a reminder for each ring the scheduler could not make or that ended unanswered;
        // answers those it could not start.
        std::function<MissedRingFailures()> ringMissed;
        // Keeps the user's choice in the ring claimLaunch took, when the file could not be saved:
        // the scheduler then never rings it again, and the next process that can save applies it.
        std::function<bool(const KeptChoice&)> keepChoice;
        // The rings whose choice waits to be applied; takes one, and ends it once applied.
        std::function<QVector<quint32>()> chosenRings;
        std::function<std::optional<KeptChoice>(quint32 ring)> takeChosenRing;
        std::function<bool(quint32 ring)> finishRingOf;
        // Set for a reminder started before its time: waits until it comes, and answers false
        // when the ring is not this process's to make (changed, cancelled, started at its time
        // by the scheduler).
        std::function<bool()> waitUntilDue = nullptr;
        // The user answered the ring claimLaunch took, and the choice is being saved (true), so
        // that the scheduler does not ring it again should this process end after the save; or
        // the save failed (false), and it is to ring again.
        std::function<bool(bool)> answerRing = nullptr;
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
