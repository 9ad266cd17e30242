// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramHome.h"

#include "ToneFile.h"
#include "ToolOutput.h"
#include "WaitUntil.h"
#include "XdoTool.h"
#include "model/SystemClock.h"
#include "registrations/DaemonLock.h"
#include "storage/AlarmFile.h"
#include "storage/SettingsFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <cstdio>

namespace {
// The two tones differ, so the pitch of a ring tells which file is playing: 440 Hz is the alarm's
// own tone.wav, 660 Hz the default sounds/Alarm1.wav.
constexpr int AlarmToneHz = 440;
constexpr int DefaultToneHz = 660;

WallTime Wall(const DateTime& t) {
    return {t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second()};
}

// Created before its handle is known, so that it cannot fire with the wrong argument, as the
// program creates them parked.
RegistrationTrigger Parked(const QString& application) {
    return {application.toStdString(), "", {9999, 12, 31, 23, 59, 59}};
}

// "started registration 12 at 2030-01-01 07:00:00: "/…/tindrel" "12" (pid 345)", the starts
// that follow, "started again (start 2): registration 12 at …", and "prepared registration 12 at
// …"
QList<qint64> PidsIn(const QString& log, const QString& handle) {
    // The handle goes in as pattern text, so a caller may pass \d+ to match every registration.
    // The " at " after it keeps handle 1 from matching registration 12, and the closing newline
    // passes over a line that is still being written.
    const QRegularExpression started(
        QStringLiteral("(?:started (?:again \\(start \\d+\\): )?|prepared )registration %1 at "
                       ".* \\(pid (\\d+)\\)\\n")
            .arg(handle));
    QList<qint64> pids;
    // A main window's reminder for a missed ring: "started the missed ring of registration 12
    // (pid 345): …"
    const QRegularExpression missed(
        QStringLiteral("started the missed ring of registration %1 \\(pid (\\d+)\\)").arg(handle));
    for (const QRegularExpression& pattern : {started, missed})
        for (const QRegularExpressionMatch& match : pattern.globalMatch(log))
            pids << match.captured(1).toLongLong();
    return pids;
}

// The check on the executable also keeps out pid 0, which DaemonPid() gives for no daemon: kill()
// would take 0 as the caller's whole process group.
void EndPid(qint64 pid, const QString& executable, int signal) {
    if (ProgramHome::Runs(pid, executable))
        ::kill(pid_t(pid), signal);
}
} // namespace

const QString ProgramHome::ReminderTitle = QStringLiteral("Напоминание !!!");

// The store's path is built from home, so home must stay declared before store in the class.
ProgramHome::ProgramHome(const Settings& settings)
    : store((home.StateFolder() + QStringLiteral("/tindrel/registrations")).toStdString()),
      settings(settings) {}

ProgramHome::~ProgramHome() {
    // Qt Test cuts long failure messages; the whole story goes to standard error.
    if (QTest::currentTestFailed())
        std::fprintf(stderr, "%s\n", Logs().toUtf8().constData());
    // The pids come from the log files in the home, which still exist here because members are
    // destroyed only after this body.
    EndReminders();
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(WaitMs);
    }
    // The test's own daemon goes first; a holder of the store's lock found after that is a daemon
    // the program started for itself.
    scheduler.reset();
    EndPid(DaemonPid(), DaemonPath(), SIGTERM);
}

bool ProgramHome::Prepare() const {
    home.Install(QStringLiteral("tindrel"));
    home.Install(QStringLiteral("tindrel-scheduler"));
    QDir().mkpath(home.AppFolder() + QStringLiteral("/sounds"));
    QDir().mkpath(LedFolder());
    QFile trigger(LedFolder() + QStringLiteral("/trigger"));
    XmlDocument document;
    // Install results are not looked at above; these checks on the copies stand in for them. The
    // chain stops at the first failure, so settings are written only when all before them
    // succeeded. The 5 is the byte count of "none" and its newline.
    return QFileInfo(Tindrel()).isExecutable() && QFileInfo(DaemonPath()).isExecutable() &&
           WriteToneFile(home.AppFolder() + QStringLiteral("/sounds/Alarm1.wav"), DefaultToneHz) &&
           WriteToneFile(ToneFile(), AlarmToneHz) && trigger.open(QIODevice::WriteOnly) &&
           trigger.write("none\n") == 5 &&
           SaveSettings(document, home.AppFolder() + QStringLiteral("/settings.xml"), settings);
}

bool ProgramHome::StartRinging() {
    XmlDocument document;
    if (!Prepare() || !SaveAlarms(document, AlarmsPath(), AlarmTable()) || !StartDaemon())
        return false;
    // Only the reminders the daemon starts show on the X display.
    QProcessEnvironment environment = Environment();
    // This replaces xcb in the program's copy only. The daemon already runs with xcb and hands
    // that to its reminders.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return Launch(environment);
}

bool ProgramHome::WriteAlarms(AlarmTable& alarms, const DateTime& start) {
    return WriteAndRegister(alarms, 0, start);
}

// Only the appended row is registered: with two others, registration begins at row 2 and the first
// two keep the handles they came with. An alarm that is Off gets no registration, and the answer
// is then the handle it already carried.
quint32 ProgramHome::Ring(Alarm alarm, const DateTime& start, AlarmTable others) {
    AlarmTable alarms = std::move(others);
    alarms.Append(alarm);
    const int last = alarms.Count() - 1;
    return WriteAndRegister(alarms, last, start) ? alarms[last].handle : 0;
}

// Works in three steps, because a handle is known only after Create, yet both the alarm file and
// the trigger's argument need it. A failure midway returns false and leaves the registrations made
// so far in the store.
bool ProgramHome::WriteAndRegister(AlarmTable& alarms, int first, const DateTime& start) {
    for (int i = first; i < alarms.Count(); ++i) {
        if (alarms[i].state == Off)
            continue;
        const Result<std::uint32_t> created = store.Create(Parked(Tindrel()));
        if (!created.Ok())
            return false;
        alarms[i].handle = created.Value();
    }
    XmlDocument document;
    if (!SaveAlarms(document, AlarmsPath(), alarms))
        return false;
    // The real start is set only once the file is saved, so a start that is already due finds its
    // alarm there. Handle 12 gets the argument "12".
    for (int i = first; i < alarms.Count(); ++i) {
        const quint32 handle = alarms[i].handle;
        if (alarms[i].state != Off &&
            !store.Update(handle, {Tindrel().toStdString(), std::to_string(handle), Wall(start)})
                 .Ok())
            return false;
    }
    return true;
}

// The result of loading is dropped: after a failure the caller gets the table as LoadAlarms left
// it.
AlarmTable ProgramHome::SavedAlarms() const {
    XmlDocument document;
    AlarmTable alarms;
    LoadAlarms(document, AlarmsPath(), alarms, SystemClock::Instance());
    return alarms;
}

std::optional<Alarm> ProgramHome::SavedAlarm() const {
    XmlDocument document;
    AlarmTable alarms;
    if (!LoadAlarms(document, AlarmsPath(), alarms, SystemClock::Instance()) || alarms.Count() != 1)
        return std::nullopt;
    return alarms[0];
}

// Rewrites the whole file from the one alarm read, so its handle and other fields stay as they
// were. With no alarm or several, nothing is written.
bool ProgramHome::SetAlarmText(const QString& text) const {
    std::optional<Alarm> alarm = SavedAlarm();
    if (!alarm)
        return false;
    alarm->text = text;
    AlarmTable alarms;
    alarms.Append(*alarm);
    XmlDocument document;
    return SaveAlarms(document, AlarmsPath(), alarms);
}

QString ProgramHome::DaemonList(const QString& locale) const {
    QProcess list;
    QProcessEnvironment environment = Environment();
    // LC_ALL outranks LANG and the other LC_ variables, so the named locale wins whatever the home
    // sets.
    if (!locale.isEmpty())
        environment.insert(QStringLiteral("LC_ALL"), locale);
    list.setProcessEnvironment(environment);
    list.start(DaemonPath(), {QStringLiteral("--list")});
    return list.waitForFinished(WaitMs) ? QString::fromUtf8(list.readAllStandardOutput())
                                        : QString();
}

QProcessEnvironment ProgramHome::Environment() const {
    QProcessEnvironment environment = home.Environment();
    environment.insert(QStringLiteral("TINDREL_LED_ROOT"), home.Path(QStringLiteral("leds")));
    // Daemons pass their environment on to the reminders they start.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The tests written for starts at the time keep them.
    environment.insert(QStringLiteral("TINDREL_TEST_PREPARE_LEAD"), QStringLiteral("0"));
    // Inserted last, so a value from SetVariable replaces any default above, the lead of 0
    // included. The environment is built anew on each call; processes already running keep theirs.
    environment.insert(variables);
    return environment;
}

void ProgramHome::SetVariable(const QString& name, const QString& value) {
    variables.insert(name, value);
}

bool ProgramHome::StartDaemon() {
    return StartDaemon(Environment());
}

bool ProgramHome::StartDaemon(const QProcessEnvironment& environment) {
    // The assignment destroys an earlier daemon object before the new one is started, so a second
    // call replaces the first daemon.
    scheduler = std::make_unique<DaemonProcess>(DaemonPath(), environment,
                                                home.Path(QStringLiteral("scheduler.log")));
    return scheduler->Start();
}

bool ProgramHome::StartProgram(const QString& executable) {
    return Launch(Environment(), executable);
}

bool ProgramHome::Launch(const QProcessEnvironment& environment, const QString& executable) {
    program.setProcessEnvironment(environment);
    program.setStandardInputFile(QProcess::nullDevice());
    // Output and errors share one file, both in append mode, so neither overwrites the other and a
    // later start keeps the log of an earlier one.
    program.setStandardOutputFile(home.Path(QStringLiteral("main.log")), QIODevice::Append);
    program.setStandardErrorFile(home.Path(QStringLiteral("main.log")), QIODevice::Append);
    program.start(executable.isEmpty() ? Tindrel() : executable, {});
    // The program counts as up once its socket file exists. If it fails to start or exits first,
    // the wait ends early instead of using up WaitMs.
    const QString socket = home.RuntimeFolder() + QStringLiteral("/tindrel/main");
    return WaitUntil([&] { return QFile::exists(socket); }, WaitMs,
                     [this] { return program.state() == QProcess::NotRunning; });
}

QString ProgramHome::StoreFolder() const {
    return QString::fromStdString(store.Folder());
}

qint64 ProgramHome::DaemonPid() const {
    // A negative answer becomes 0, so callers have a single value for no daemon.
    return qMax<qint64>(0, DaemonLock::Holder(store.Folder()));
}

QString ProgramHome::ReadLog(const QString& name) const {
    QFile log(home.Path(name));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QString ProgramHome::Logs() const {
    return QStringLiteral("scheduler.log:\n") + ReadLog(QStringLiteral("scheduler.log")) +
           QStringLiteral("main.log:\n") + ReadLog(QStringLiteral("main.log"));
}

QList<qint64> ProgramHome::StartedPids(quint32 handle) const {
    // Pids from scheduler.log come before those from main.log, whatever their times. A log that
    // does not exist yet reads as empty and adds none.
    return PidsIn(ReadLog(QStringLiteral("scheduler.log")), QString::number(handle)) +
           PidsIn(ReadLog(QStringLiteral("main.log")), QString::number(handle));
}

QList<qint64> ProgramHome::AllStartedPids() const {
    return PidsIn(ReadLog(QStringLiteral("scheduler.log")), QStringLiteral("\\d+")) +
           PidsIn(ReadLog(QStringLiteral("main.log")), QStringLiteral("\\d+"));
}

QString ProgramHome::WaitForReminder(quint32 handle, int timeoutMs) const {
    // One deadline covers both waits: of 30000 ms, a program that starts after 12000 leaves 18000
    // for its window. The window search gets at least 1 ms even when the time is used up.
    const QDeadlineTimer deadline(timeoutMs);
    QList<qint64> pids;
    if (!WaitUntil([&] { return !(pids = StartedPids(handle)).isEmpty(); },
                   int(deadline.remainingTime())))
        return {};
    return XdoTool::WaitForWindow(pids.first(), ReminderTitle,
                                  int(qMax<qint64>(1, deadline.remainingTime())));
}

// The title is escaped and anchored because xdotool takes the name as a regular expression. Other
// programs on the display may show the same title, so each window's pid is compared with the pids
// in the logs.
QStringList ProgramHome::ReminderWindows() const {
    const std::optional<QByteArray> found = ToolOutput(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--name"), '^' + QRegularExpression::escape(ReminderTitle) + '$'});
    const QList<qint64> ours = AllStartedPids();
    QStringList windows;
    for (const QString& window :
         found ? QString::fromLatin1(found->trimmed()).split('\n', Qt::SkipEmptyParts)
               : QStringList()) {
        const std::optional<QByteArray> pid =
            ToolOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window});
        if (pid && ours.contains(pid->trimmed().toLongLong()))
            windows << window;
    }
    return windows;
}

bool ProgramHome::Dismiss(qint64 pid, const QString& window) {
    constexpr int Tries = 5;
    constexpr int GoneMs = 2000;
    for (int i = 0; i < Tries; ++i) {
        if (!XdoTool::Type(window, {QStringLiteral("Return")}))
            return false;
        // Asks by pid and title, not by window id, so another reminder window of the same process
        // counts as not gone. Five tries of 2000 ms give about 10 seconds in all.
        const auto gone = [&] { return XdoTool::WaitForWindow(pid, ReminderTitle, 1).isEmpty(); };
        if (WaitUntil(gone, GoneMs, nullptr, 50))
            return true;
    }
    return false;
}

QString ProgramHome::LedTrigger() const {
    QFile trigger(LedFolder() + QStringLiteral("/trigger"));
    return trigger.open(QIODevice::ReadOnly) ? QString::fromLatin1(trigger.readAll()).trimmed()
                                             : QString();
}

// Empty when it ended, also between the open and the read.
QByteArray ProgramHome::StateOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself hold spaces or parentheses, so the search is for the last
    // one. In "345 (tindrel) S 1" it stands at index 12, and the state letter at 14.
    return text.mid(text.lastIndexOf(')') + 2, 1);
}

// A pid taken again by another program since shows another executable, and is left alone.
bool ProgramHome::Runs(qint64 pid, const QString& executable) {
    // Z and X are processes that have ended but still have an entry in /proc. A stopped one, T,
    // counts as running.
    const QByteArray state = StateOf(pid);
    return !state.isEmpty() && state != "Z" && state != "X" &&
           QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == executable;
}

// Both paths are tried because /proc/<pid>/exe follows a rename: a reminder started as tindrel
// shows tindrel-moved after the move. SIGKILL also ends a process that is stopped.
void ProgramHome::EndReminders() const {
    for (qint64 pid : AllStartedPids())
        for (const QString& program : {Tindrel(), MovedTindrel()})
            EndPid(pid, program, SIGKILL);
}
