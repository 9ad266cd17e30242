// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DaemonProcess.h"
#include "TestHome.h"
#include "WaitUntil.h"
#include "model/Alarm.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "registrations/RegistrationStore.h"

#include <QProcess>
#include <memory>
#include <optional>

// A temporary home in which the real program and the real daemon run as a user meets them: the
// executables copied in, a tone as the default alarm sound and another as an alarm's own, one
// fixture LED, the given settings and the test's alarms, each switched-on one registered. The
// daemon is either started by the test or by the program itself; reminders show on the X display.
// At the end, every process it started, the program's own daemon and what the daemons started
// are ended by pid, each only once its /proc/<pid>/exe shows it is this home's copy.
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
    // Ready to ring: the files in place with an empty alarm file, the test's daemon serving and a
    // main instance listening offscreen, so that each reminder ends by itself once its dialog
    // has closed.
    bool StartRinging();
    // Saves the table as the alarm file, each switched-on alarm under a registration that starts
    // at `start` with its handle as the argument (created first with a far start, as the program
    // creates them parked). Handles go into `alarms`.
    bool WriteAlarms(AlarmTable& alarms, const DateTime& start);
    // Makes the switched-on alarm the last of the alarm file (after `others`, which are saved as
    // they are), under a new registration that starts at `start` with its handle as the argument,
    // as the program registers; answers the handle, 0 when the store failed.
    quint32 Ring(Alarm alarm, const DateTime& start, AlarmTable others = AlarmTable());
    AlarmTable SavedAlarms() const;
    // The only alarm of the alarm file; nullopt when the file holds not exactly one.
    std::optional<Alarm> SavedAlarm() const;
    // Gives the only alarm of the alarm file another text.
    bool SetAlarmText(const QString& text) const;

    // A variable for every process of the home from now on: TZ, say. The daemon's lead before a
    // start time, TINDREL_TEST_PREPARE_LEAD, is 0 unless set so: programs start at their time.
    void SetVariable(const QString& name, const QString& value);
    // The test's own daemon, its output in scheduler.log.
    bool StartDaemon();
    // The same in another environment than the program's: one that lacks the display, say.
    bool StartDaemon(const QProcessEnvironment& environment);
    // A plain start of the program (or of another copy of it), on the X display; its output, and
    // that of a daemon it starts, in main.log.
    bool StartProgram(const QString& executable = QString());
    // The daemon that serves the store now, 0 when none.
    qint64 DaemonPid() const;
    // The test's own daemon, once started.
    DaemonProcess& Daemon() { return *scheduler; }

    // Every program any daemon started for the registration, in the order started, those
    // started before its time to wait for it (prepared) among them.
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
    // Where a test's upgrade moves the program.
    QString MovedTindrel() const { return home.AppFolder() + QStringLiteral("/tindrel-moved"); }
    QString DaemonPath() const { return home.AppFolder() + QStringLiteral("/tindrel-scheduler"); }
    // What `tindrel-scheduler --list` prints, in the home's language or in the locale named.
    QString DaemonList(const QString& locale = QString()) const;
    QString AlarmsPath() const { return home.AppFolder() + QStringLiteral("/alarms.xml"); }
    QString ToneFile() const { return home.AppFolder() + QStringLiteral("/tone.wav"); }
    QString MissingFile() const { return home.AppFolder() + QStringLiteral("/missing.wav"); }
    QString StoreFolder() const;
    QString RuntimeFolder() const { return home.RuntimeFolder(); }
    QString LedTrigger() const; // the fixture LED's trigger file, as it reads now
    RegistrationStore& Store() { return store; }
    QProcessEnvironment Environment() const;
    QString Logs() const; // what the daemons, the reminders and the program wrote

    // True while the process runs this home's copy of `executable`.
    static bool Runs(qint64 pid, const QString& executable);
    // The state letter of /proc/<pid>/stat ("T" once the process stopped itself).
    static QByteArray StateOf(qint64 pid);

private:
    // Saves the table, registering each switched-on alarm from row `first` on.
    bool WriteAndRegister(AlarmTable& alarms, int first, const DateTime& start);
    bool Launch(const QProcessEnvironment& environment, const QString& executable = QString());
    // Ends each process started for a registration that still runs the program.
    void EndReminders() const;
    QString LedFolder() const { return home.Path(QStringLiteral("leds/tindrel::notify")); }
    QString ReadLog(const QString& name) const;

    TestHome home;
    RegistrationStore store;
    Settings settings;
    QProcessEnvironment variables;
    std::unique_ptr<DaemonProcess> scheduler;
    QProcess program;
};
