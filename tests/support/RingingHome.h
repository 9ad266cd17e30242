// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SchedulerProcess.h"
#include "TestHome.h"
#include "WaitUntil.h"
#include "model/Alarm.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "registrations/RegistrationStore.h"

#include <QProcess>
#include <memory>
#include <optional>

// A temporary home in which alarms ring for real: the real tindrel and tindrel-scheduler copied
// in, a tone as the default alarm sound and another as an alarm's own, one fixture LED, the
// given settings, the daemon serving the home's store and a main instance running, so that each
// reminder ends by itself once its dialog has closed. Reminders show on the X display (xcb), the
// main window offscreen. Whatever it started is ended by pid at the end.
class RingingHome {
public:
    static constexpr int WaitMs = TestWaitMs;
    static const QString ReminderTitle;

    explicit RingingHome(const Settings& settings);
    ~RingingHome();
    RingingHome(const RingingHome&) = delete;
    RingingHome& operator=(const RingingHome&) = delete;

    // The files in place, the daemon serving and the main instance listening.
    bool Start();

    QString Path(const QString& relative) const { return home.Path(relative); }
    QString Tindrel() const { return home.AppFolder() + QStringLiteral("/tindrel"); }
    QString AlarmsPath() const { return home.AppFolder() + QStringLiteral("/alarms.xml"); }
    QString ToneFile() const { return home.AppFolder() + QStringLiteral("/tone.wav"); }
    QString MissingFile() const { return home.AppFolder() + QStringLiteral("/missing.wav"); }
    QString LedTrigger() const; // the fixture LED's trigger file, as it reads now
    RegistrationStore& Store() { return store; }
    SchedulerProcess& Scheduler() { return *scheduler; }
    QString Logs() const; // what the daemon, the reminders and the main instance wrote

    // Makes the alarm the only one of the alarm file (after `others`, which are saved as they
    // are), under a new registration that starts at `start` with its handle as the argument, as
    // the program registers; answers the handle, 0 when the store failed.
    quint32 Ring(Alarm alarm, const DateTime& start, AlarmTable others = AlarmTable());
    // The only alarm of the alarm file; nullopt when the file holds not exactly one.
    std::optional<Alarm> SavedAlarm() const;
    // The reminder started for the registration and its dialog once it shows; empty when either
    // does not come in time.
    QString WaitForDialog(quint32 handle);

private:
    bool WriteFiles() const;
    QString LedFolder() const { return home.Path(QStringLiteral("leds/tindrel::notify")); }

    TestHome home;
    RegistrationStore store;
    Settings settings;
    std::unique_ptr<SchedulerProcess> scheduler;
    QProcess mainInstance;
};
