// SPDX-License-Identifier: GPL-3.0-or-later
#include "RingingHome.h"

#include "ToneFile.h"
#include "WaitUntil.h"
#include "XdoTool.h"
#include "model/AlarmTable.h"
#include "model/SystemClock.h"
#include "storage/AlarmFile.h"
#include "storage/SettingsFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {
// Builds a temporary installation, runs the daemon and a main instance in it, and lets a test
// register an alarm and follow it to its dialog. Start has to come first: it writes the files and
// creates the daemon object that Scheduler and WaitForDialog use without a null check. Ring then
// enters an alarm in both the alarm file and the store under one handle, and WaitForDialog goes
// from that handle to the reminder's pid and on to its window.
constexpr int AlarmToneHz = 440;
constexpr int DefaultToneHz = 660;

WallTime Wall(const DateTime& t) {
    return {t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second()};
}

// Created before its handle is known, so that it cannot fire with the wrong argument.
RegistrationTrigger Unfinished(const QString& application) {
    return {application.toStdString(), "", {9999, 12, 31, 23, 59, 59}};
}
} // namespace

const QString RingingHome::ReminderTitle = QStringLiteral("Напоминание !!!");

// The store's path is computed from home, so home must stay declared before store in the class.
RingingHome::RingingHome(const Settings& settings)
    : store((home.StateFolder() + QStringLiteral("/tindrel/registrations")).toStdString()),
      settings(settings) {}

// The daemon is reset explicitly, once the main instance is gone; its destructor ends the
// remaining reminders. home is the first member and so is destroyed last, which keeps the folder
// in place until no process started here needs it.
RingingHome::~RingingHome() {
    if (mainInstance.state() != QProcess::NotRunning) {
        mainInstance.kill();
        mainInstance.waitForFinished(WaitMs);
    }
    scheduler.reset();
}

bool RingingHome::WriteFiles() const {
    home.Install(QStringLiteral("tindrel"));
    home.Install(QStringLiteral("tindrel-scheduler"));
    QDir().mkpath(home.AppFolder() + QStringLiteral("/sounds"));
    QDir().mkpath(LedFolder());
    QFile trigger(LedFolder() + QStringLiteral("/trigger"));
    XmlDocument document;
    // The chain stops at the first failure, so later files may not exist when this answers false.
    // The write must report 5 bytes, the four letters of "none" and the newline.
    return WriteToneFile(home.AppFolder() + QStringLiteral("/sounds/Alarm1.wav"), DefaultToneHz) &&
           WriteToneFile(ToneFile(), AlarmToneHz) && trigger.open(QIODevice::WriteOnly) &&
           trigger.write("none\n") == 5 &&
           SaveSettings(document, home.AppFolder() + QStringLiteral("/settings.xml"), settings) &&
           SaveAlarms(document, AlarmsPath(), AlarmTable());
}

bool RingingHome::Start() {
    if (!WriteFiles())
        return false;
    QProcessEnvironment environment = home.Environment();
    environment.insert(QStringLiteral("TINDREL_LED_ROOT"), home.Path(QStringLiteral("leds")));
    // The main instance takes its copy of the environment here, while QT_QPA_PLATFORM is still
    // offscreen. The change to xcb below reaches only the daemon and its reminders, so these steps
    // cannot be swapped.
    mainInstance.setProcessEnvironment(environment);
    mainInstance.setStandardOutputFile(home.Path(QStringLiteral("main.log")));
    mainInstance.setStandardErrorFile(home.Path(QStringLiteral("main.log")));
    // The daemon passes its environment on to the reminders it starts.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    scheduler =
        std::make_unique<SchedulerProcess>(home.AppFolder() + QStringLiteral("/tindrel-scheduler"),
                                           environment, home.Path(QStringLiteral("scheduler.log")));
    if (!scheduler->Start())
        return false;
    mainInstance.start(Tindrel(), {});
    const QString socket = home.RuntimeFolder() + QStringLiteral("/tindrel/main");
    // The socket file's appearance is the sign that the main instance listens; the second
    // condition gives up early when that process has already ended.
    return WaitUntil([&] { return QFile::exists(socket); }, WaitMs,
                     [this] { return mainInstance.state() == QProcess::NotRunning; });
}

QString RingingHome::LedTrigger() const {
    QFile trigger(LedFolder() + QStringLiteral("/trigger"));
    // Trimming drops the newline, so the initial content reads as "none"; a file that cannot be
    // opened gives a null string.
    return trigger.open(QIODevice::ReadOnly) ? QString::fromLatin1(trigger.readAll()).trimmed()
                                             : QString();
}

QString RingingHome::Logs() const {
    QFile log(home.Path(QStringLiteral("main.log")));
    const QString main =
        log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    // The daemon object is null until Start creates it, so logs can be asked for even after an
    // early failure.
    return (scheduler ? scheduler->Log() : QString()) + QStringLiteral("main instance:\n") + main;
}

// The handle exists only once the store has created a registration, so a placeholder is created
// first, the alarm takes its handle, and Update then fills in the true argument and start.
quint32 RingingHome::Ring(Alarm alarm, const DateTime& start, AlarmTable others) {
    const Result<std::uint32_t> created = store.Create(Unfinished(Tindrel()));
    if (!created.Ok())
        return 0;
    alarm.handle = created.Value();
    AlarmTable alarms = std::move(others);
    alarms.Append(alarm);
    XmlDocument document;
    const RegistrationTrigger trigger{Tindrel().toStdString(), std::to_string(alarm.handle),
                                      Wall(start)};
    // The alarm file is saved before Update sets the real start, so a reminder that is due at once
    // already finds its alarm in the file.
    if (!SaveAlarms(document, AlarmsPath(), alarms) || !store.Update(alarm.handle, trigger).Ok())
        return 0;
    return alarm.handle;
}

std::optional<Alarm> RingingHome::SavedAlarm() const {
    XmlDocument document;
    AlarmTable alarms;
    // A count other than one is refused before alarms[0] is read: after Ring with two others the
    // file holds three alarms, and the answer is nullopt.
    if (!LoadAlarms(document, AlarmsPath(), alarms, SystemClock::Instance()) || alarms.Count() != 1)
        return std::nullopt;
    return alarms[0];
}

QString RingingHome::WaitForDialog(quint32 handle) {
    // One deadline covers both waits, so time spent waiting for the reminder to start is taken
    // from the time left for its window.
    const QDeadlineTimer deadline(WaitMs);
    qint64 pid = 0;
    if (!WaitUntil([&] { return (pid = scheduler->StartedPid(handle)) != 0; },
                   int(deadline.remainingTime())))
        return {};
    // The pid may come just as the deadline passes; the lower bound of 1 still passes a positive
    // timeout on.
    return XdoTool::WaitForWindow(pid, ReminderTitle,
                                  int(qMax<qint64>(1, deadline.remainingTime())));
}
