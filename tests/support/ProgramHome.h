// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SchedulerProcess.h"
#include "TestHome.h"
#include "WaitUntil.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "registrations/RegistrationStore.h"

#include <QProcess>
#include <memory>

// A temporary home in which the real program and the real daemon run as a user meets them: the
// executables copied in, tones as the sounds, one fixture LED, the given settings and the test's
// alarms, each switched-on one registered. The daemon is either started by the test or by the
// program itself; reminders show on the X display. At the end, every process it started, the
// program's own daemon and what the daemons started are ended by pid, each only once its
// /proc/<pid>/exe shows it is this home's copy.
class ProgramHome {
public:
    static constexpr int WaitMs = TestWaitMs;
    static const QString ReminderTitle;

    explicit ProgramHome(const Settings& settings = Settings());
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    // Executables, sounds, LED and settings in place.
    bool Prepare() const;
    // Saves the table as the alarm file, each switched-on alarm under a registration that starts
    // at `start` with its handle as the argument (created first with a far start, as the program
    // creates them parked). Handles go into `alarms`.
    bool WriteAlarms(AlarmTable& alarms, const DateTime& start);
    AlarmTable SavedAlarms() const;

    // The test's own daemon, its output in scheduler.log.
    bool StartScheduler();
    // A plain start of the program, on the X display; its output, and that of a daemon it
    // starts, in main.log.
    bool StartProgram();
    // The daemon that serves the store now, 0 when none.
    qint64 DaemonPid() const;

    // Every program any daemon started for the registration, in the order started.
    QList<qint64> StartedPids(quint32 handle) const;
    QList<qint64> AllStartedPids() const;
    // The reminder window of the program started for the registration, once it shows.
    QString WaitForReminder(quint32 handle, int timeoutMs = WaitMs) const;
    // Each visible reminder window of a program started here.
    QStringList ReminderWindows() const;
    // Presses Return in the reminder window of the program until the window goes: a reminder
    // ignores keys for its first moments, and on a loaded machine those may come late.
    static bool Dismiss(qint64 pid, const QString& window);

    QString Path(const QString& relative) const { return home.Path(relative); }
    QString AppFolder() const { return home.AppFolder(); }
    QString Tindrel() const { return home.AppFolder() + QStringLiteral("/tindrel"); }
    QString Daemon() const { return home.AppFolder() + QStringLiteral("/tindrel-scheduler"); }
    QString AlarmsPath() const { return home.AppFolder() + QStringLiteral("/alarms.xml"); }
    QString StoreFolder() const;
    QString RuntimeFolder() const { return home.RuntimeFolder(); }
    QString LedTrigger() const;
    RegistrationStore& Store() { return store; }
    QProcessEnvironment Environment() const;
    QString Logs() const;

    // True while the process runs this home's copy of `executable`.
    static bool Runs(qint64 pid, const QString& executable);

private:
    // Ends each process started for a registration that still runs the program.
    void EndReminders() const;
    QString LedFolder() const { return home.Path(QStringLiteral("leds/tindrel::notify")); }
    QString ReadLog(const QString& name) const;

    TestHome home;
    RegistrationStore store;
    Settings settings;
    std::unique_ptr<SchedulerProcess> scheduler;
    QProcess program;
};
