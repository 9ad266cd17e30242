// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"
#include "DaemonSandbox.h"
#include "SmallFileSystem.h"
#include "registrations/RegistrationCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {
// Runs the scheduler daemon as a real process on a registration store in a sandbox folder, and
// checks what it started, when and how often. A registration names a program and a time; the
// program started here is a recorder that claims its registration and leaves a record. Tests wait
// for those records or for lines in the daemon's log, usually stop the daemon, and then compare
// records, log and what is left in the store. Start times are read as UTC, which lets Instant
// compare them with the seconds in a record. Environment variables make the recorder misbehave
// where a test needs it.
std::int64_t Instant(const WallTime& utc) {
    return utc.NaiveSeconds();
}

std::map<std::string, int> CountByArguments(const std::vector<RecordedStart>& records) {
    std::map<std::string, int> counts;
    for (const RecordedStart& record : records)
        ++counts[record.arguments.empty() ? std::string("<none>") : record.arguments[0]];
    return counts;
}

// Whether /proc/<pid>/status names the signal among the ignored ones.
bool IgnoredByProcess(qint64 pid, int signal) {
    // A process that has already ended has no such file, which gives the same false as a signal
    // that is not ignored.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // The mask is hexadecimal, with signal n at bit n - 1. SIGQUIT (3) and SIGPIPE (13) together
    // give 0x1004; shifted right by 2, its lowest bit is 1, so SIGQUIT is ignored.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigIgn:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1) & 1;
    return false;
}

// As a daemon does before it starts the program, so that a crash right after it is what
// follows.
void MarkStarted(RegistrationStore& store, std::uint32_t handle) {
    const auto marked =
        store.MarkStarted(handle, DaemonSandbox::Now(), [](const Registration&) { return true; });
    QVERIFY2(marked.Ok() && marked.Value().outcome == RegistrationStore::MarkOutcome::Started,
             marked.Message().c_str());
}

void SleepUntil(std::int64_t seconds, long nanoseconds) {
    const timespec until{std::time_t(seconds), nanoseconds};
    while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

// The real-time clock, in nanoseconds since the epoch, as the recorder reads it.
std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t StartedNs(const RecordedStart& record) {
    return record.seconds * 1000000000 + record.nanoseconds;
}

QStringList Claims(const std::vector<RecordedStart>& records) {
    QStringList claims;
    for (const RecordedStart& record : records)
        claims << QString::fromStdString(record.claim);
    return claims;
}

// The seed of the random moments a test picks: TINDREL_TEST_SEED where set, to run a failure's
// moments again, else a new one.
unsigned Seed() {
    bool pinned = false;
    const unsigned seed = qEnvironmentVariable("TINDREL_TEST_SEED").toUInt(&pinned);
    return pinned ? seed : std::random_device()();
}

// The lines of the daemons' logs about a registration and the programs started for it, their
// sanitizer reports among them.
QString LinesAbout(const QStringList& logs, std::uint32_t handle,
                   const std::vector<RecordedStart>& records) {
    QStringList names{QStringLiteral("registration %1").arg(handle)};
    for (const RecordedStart& record : records)
        names << QStringLiteral("pid %1 ").arg(record.pid)
              << QStringLiteral("recorder %1").arg(record.pid)
              << QStringLiteral("==%1==").arg(record.pid);
    QString lines;
    for (const QString& path : logs) {
        QFile log(path);
        if (!log.open(QIODevice::ReadOnly))
            continue;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(QLatin1Char('\n')))
            if (std::any_of(names.begin(), names.end(),
                            [&line](const QString& name) { return line.contains(name); }))
                lines +=
                    QLatin1Char('\n') + QFileInfo(path).fileName() + QStringLiteral(": ") + line;
    }
    return lines;
}

// What a failure of one handle needs to be told: its starts, when its update returned, and the
// daemon's lines about it.
QString Story(std::uint32_t handle, const std::vector<RecordedStart>& olds,
              const std::vector<RecordedStart>& news, std::int64_t returned, const QString& log) {
    QString story =
        QStringLiteral("registration %1; update returned at %2 ns").arg(handle).arg(returned);
    for (const auto& [name, records] : {std::pair{"old", &olds}, std::pair{"new", &news}})
        for (const RecordedStart& record : *records)
            story += QStringLiteral("\n%1 started at %2 ns (pid %3): %4")
                         .arg(QLatin1String(name))
                         .arg(StartedNs(record))
                         .arg(record.pid)
                         .arg(QString::fromStdString(record.claim));
    for (const QString& line : log.split(QLatin1Char('\n')))
        if (line.contains(QString::number(handle)))
            story += QLatin1Char('\n') + line;
    return story;
}
} // namespace

class DaemonLoopTest : public QObject {
    Q_OBJECT

private slots:
    void startsOnceAtItsTime();
    void updateMovesAndKeepsTheHandle();
    void cancelBeforeItsTimeStartsNothing();
    void missedWhileStoppedStartsAtStart();
    void argumentsArriveUnchanged_data();
    void argumentsArriveUnchanged();
    void secondDaemonExitsAndEachStartsOnce();
    void replacingTakesOverFromTheRunningDaemon();
    void twoHundredInTheSameSecond();
    void changeInTheDueSecondStartsEachOccurrenceOnce();
    void zoneFileReplacedMovesStartTimes();
    void listPrintsTheRegistrations();
    void startLostInACrashIsMadeAgain();
    void unclaimedIsStartedAgainThenMissed();
    void programThatCannotStartIsMissedThenRung();
    void takerThatEndsLeavesItsRingMissed();
    void missedForWantOfADisplayRingsWhenOneIsHandedOver();
    void killedAtRandomMomentsLosesNoStart();
    void staleTemporariesRemovedAtStart();
    void startsOnAFullDisk();
    void stuckStoreLockDelaysTheStartOnly();
};

void DaemonLoopTest::startsOnceAtItsTime() {
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    // A signal the daemon was left ignoring by its parent, beside its own SIGPIPE: the program
    // starts with neither ignored.
    const auto restore = qScopeGuard([] { std::signal(SIGQUIT, SIG_DFL); });
    std::signal(SIGQUIT, SIG_IGN);
    QVERIFY(daemon.Start());
    std::signal(SIGQUIT, SIG_DFL);
    QVERIFY(IgnoredByProcess(daemon.Pid(), SIGQUIT));
    const RegistrationTrigger trigger = DaemonSandbox::RecorderAt("exactly this", 2);

    const std::uint32_t handle = sandbox.CreateOrFail(trigger);
    QVERIFY(sandbox.Store().Exists(handle).Value());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QCOMPARE(daemon.Stop(), 0);

    const std::vector<RecordedStart> records = sandbox.Records();
    QCOMPARE(records.size(), std::size_t(1));
    QCOMPARE(records[0].arguments, std::vector<std::string>{"exactly this"});
    QVERIFY2(records[0].seconds >= Instant(trigger.start), "started before its time");
    QCOMPARE(records[0].registration, std::to_string(handle));
    QCOMPARE(records[0].claim, std::string("claimed"));
    QVERIFY(records[0].sessionLeader);
    QVERIFY(records[0].stdinIsNull);
    QVERIFY(records[0].signalsAtDefault);
    QVERIFY(!sandbox.Store().Exists(handle).Value());
    QCOMPARE(daemon.CountInLog(QStringLiteral("started registration")), 1);
    // Its output went to the daemon's standard error.
    QVERIFY(daemon.Log().contains(QStringLiteral("recorder %1 ran").arg(records[0].pid)));
}

void DaemonLoopTest::updateMovesAndKeepsTheHandle() {
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t handle =
        sandbox.CreateOrFail(DaemonSandbox::RecorderAt("an hour ahead", 3600));
    const RegistrationTrigger moved = DaemonSandbox::RecorderAt(std::to_string(handle), 2);

    QVERIFY(sandbox.Store().Update(handle, moved).Ok());
    QVERIFY(sandbox.Store().Exists(handle).Value());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    daemon.Stop();

    const RecordedStart record = sandbox.Records()[0];
    QCOMPARE(record.arguments, std::vector<std::string>{std::to_string(handle)});
    QVERIFY(record.seconds >= Instant(moved.start));
    QVERIFY(daemon.Log().contains(QStringLiteral("started registration %1 ").arg(handle)));
    QVERIFY(!sandbox.Store().Exists(handle).Value());
}

void DaemonLoopTest::cancelBeforeItsTimeStartsNothing() {
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t cancelled = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("no", 2));
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("later one", 3));

    QVERIFY(sandbox.Store().Cancel(cancelled).Value());
    // The later registration starting shows that the daemon went past the cancelled one's time.
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    daemon.Stop();

    QCOMPARE(sandbox.Records()[0].arguments, std::vector<std::string>{"later one"});
    QCOMPARE(daemon.CountInLog(QStringLiteral("started registration")), 1);
}

void DaemonLoopTest::missedWhileStoppedStartsAtStart() {
    DaemonSandbox sandbox;
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("a minute ago", -60));
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("yesterday", -86400));
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("ahead", 3600));

    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(2), DaemonProcess::WaitMs);
    daemon.Stop();

    const std::map<std::string, int> counts = CountByArguments(sandbox.Records());
    QCOMPARE(counts.at("yesterday"), 1);
    QCOMPARE(counts.at("a minute ago"), 1);
    // Earliest first. The daemon's log gives the order it started them in; the two processes
    // may well write their records the other way round.
    const QString log = daemon.Log();
    const qsizetype yesterday = log.indexOf(QStringLiteral("\"yesterday\" (pid"));
    const qsizetype minuteAgo = log.indexOf(QStringLiteral("\"a minute ago\" (pid"));
    QVERIFY(yesterday >= 0 && minuteAgo > yesterday);
    QCOMPARE(sandbox.Store().Names().Value().size(), std::size_t(1));
}

void DaemonLoopTest::argumentsArriveUnchanged_data() {
    QTest::addColumn<QByteArray>("arguments");

    QTest::newRow("spaces") << QByteArray("two  words and\ta tab");
    QTest::newRow("leading dash") << QByteArray("-x --help");
    QTest::newRow("quotes") << QByteArray("\"double\" 'single' \\\"");
    QTest::newRow("shell") << QByteArray("$(touch pwned) `touch pwned`; touch pwned | & > pwned *");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("newline") << QByteArray("line 1\nline 2");
    QTest::newRow("UTF-8") << QByteArray("Будильник №1 ⏰");
}

void DaemonLoopTest::argumentsArriveUnchanged() {
    QFETCH(QByteArray, arguments);
    DaemonSandbox sandbox;
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt(arguments.toStdString(), 0));

    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    daemon.Stop();

    QCOMPARE(sandbox.Records()[0].arguments, std::vector<std::string>{arguments.toStdString()});
    // No shell ran: nothing was created where the daemon and its programs work.
    QVERIFY(!QFile::exists(QStringLiteral("/pwned")));
}

void DaemonLoopTest::secondDaemonExitsAndEachStartsOnce() {
    DaemonSandbox sandbox;
    DaemonProcess first(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    DaemonProcess second(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    first.Launch();
    second.Launch();
    // One of them gives way at once; which one is up to the race.
    const bool firstServes = first.WaitUntilServing();
    DaemonProcess& winner = firstServes ? first : second;
    DaemonProcess& loser = firstServes ? second : first;
    QVERIFY(winner.WaitUntilServing());
    QCOMPARE(loser.WaitForEnd(), 1);
    QVERIFY(winner.IsRunning());
    QVERIFY2(loser.Log().contains(QStringLiteral("already serves %1").arg(sandbox.StoreFolder())),
             qPrintable(loser.Log()));
    QVERIFY(loser.Log().contains(QStringLiteral("(pid %1)").arg(winner.Pid())));

    constexpr int Count = 20;
    for (int i = 0; i < Count; ++i)
        sandbox.CreateOrFail(DaemonSandbox::RecorderAt(std::to_string(i), 2));
    DaemonProcess third(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(!third.Start());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(Count), DaemonProcess::WaitMs);
    QCOMPARE(winner.Stop(), 0);

    const std::map<std::string, int> counts = CountByArguments(sandbox.Records());
    QCOMPARE(counts.size(), std::size_t(Count));
    for (const auto& entry : counts)
        QCOMPARE(entry.second, 1);
}

// A new login's daemon takes over, so that programs start with that session's environment.
void DaemonLoopTest::replacingTakesOverFromTheRunningDaemon() {
    DaemonSandbox sandbox;
    DaemonProcess old(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(old.Start());
    DaemonProcess replacement(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog(),
                              {QStringLiteral("--replace")});
    QVERIFY(replacement.Start());
    QCOMPARE(old.WaitForEnd(), 0);
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("after", 1));
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QCOMPARE(replacement.Stop(), 0);
}

void DaemonLoopTest::twoHundredInTheSameSecond() {
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    constexpr int Count = 200;
    const WallTime start = DaemonSandbox::UtcWallTime(DaemonSandbox::Now() + 4);
    for (int i = 0; i < Count; ++i)
        sandbox.CreateOrFail({TINDREL_RECORDER_PATH, "number " + std::to_string(i), start});

    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(Count), 60000);
    QCOMPARE(daemon.Stop(), 0);

    const std::vector<RecordedStart> records = sandbox.Records();
    QCOMPARE(records.size(), std::size_t(Count));
    const std::map<std::string, int> counts = CountByArguments(records);
    QCOMPARE(counts.size(), std::size_t(Count));
    for (const RecordedStart& record : records)
        QVERIFY(record.seconds >= Instant(start));
    QCOMPARE(daemon.CountInLog(QStringLiteral("started registration")), Count);
    QVERIFY(sandbox.Store().Names().Value().empty());
}

// An update in the due second meets its registration waiting, started or claimed. Before the
// start it wins; after the start and before the claim it leaves the started registration as it
// is; after the claim, while the ring record stands, it registers the alarm's next occurrence
// under the handle, as the program does while a ring rings, and that occurrence starts too.
// Each occurrence starts once either way.
void DaemonLoopTest::changeInTheDueSecondStartsEachOccurrenceOnce() {
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    constexpr int Count = 40;
    const std::int64_t due = DaemonSandbox::Now() + 3;
    std::vector<std::uint32_t> handles;
    for (int i = 0; i < Count; ++i)
        handles.push_back(sandbox.CreateOrFail(
            {TINDREL_RECORDER_PATH, "old " + std::to_string(i), DaemonSandbox::UtcWallTime(due)}));
    QVERIFY(daemon.WaitForLog(QStringLiteral("registration %1 at").arg(handles.back())));

    // The changes straddle the start time: some come before the daemon takes a registration,
    // some after.
    SleepUntil(due - 1, 990000000);
    std::map<std::uint32_t, bool> updated;          // handle: the update took
    std::map<std::uint32_t, std::int64_t> returned; // handle: when its update returned (ns)
    std::map<std::uint32_t, bool> cancelled;        // handle: the cancel removed it
    for (int i = 0; i < Count; ++i) {
        const std::uint32_t handle = handles[std::size_t(i)];
        if (i % 2 == 0) {
            updated[handle] =
                sandbox.Store()
                    .Update(handle, {TINDREL_RECORDER_PATH, "new " + std::to_string(i),
                                     DaemonSandbox::UtcWallTime(due + 2)})
                    .Ok();
            returned[handle] = NowNs();
        } else {
            cancelled[handle] = sandbox.Store().Cancel(handle).Value();
        }
    }
    // Every updated one starts, old or new; the store empties as the programs claim.
    const auto updatedStarted = [&] {
        std::set<std::uint32_t> started;
        for (const RecordedStart& record : sandbox.Records())
            if (updated.count(std::uint32_t(std::stoul(record.registration))))
                started.insert(std::uint32_t(std::stoul(record.registration)));
        return started.size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(updatedStarted(), updated.size(), DaemonProcess::WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(sandbox.Store().Names().Value().empty(), DaemonProcess::WaitMs);
    daemon.Stop();

    std::map<std::string, std::vector<RecordedStart>> starts; // by arguments
    for (const RecordedStart& record : sandbox.Records())
        starts[record.arguments[0]].push_back(record);
    const QString log = daemon.Log();
    int bothStarted = 0;
    for (int i = 0; i < Count; ++i) {
        const std::uint32_t handle = handles[std::size_t(i)];
        const std::vector<RecordedStart>& olds = starts["old " + std::to_string(i)];
        const std::vector<RecordedStart>& news = starts["new " + std::to_string(i)];
        const QString story = Story(handle, olds, news, returned[handle], log);
        if (i % 2 == 1) {
            // Cancelled before the start, or after it and before its program claimed it; or
            // after the claim, which leaves the ring to its reminder.
            QVERIFY2(news.empty(), qPrintable(story));
            if (cancelled[handle])
                QVERIFY2(olds.empty() || Claims(olds) == QStringList{"none"}, qPrintable(story));
            else
                QVERIFY2(Claims(olds) == QStringList{"claimed"}, qPrintable(story));
            continue;
        }
        QVERIFY2(olds.size() <= 1 && news.size() <= 1 && !(olds.empty() && news.empty()),
                 qPrintable(story));
        for (const std::vector<RecordedStart>* occurrence : {&olds, &news})
            QVERIFY2(occurrence->empty() || Claims(*occurrence) == QStringList{"claimed"},
                     qPrintable(story));
        // One that failed came after its ring was done.
        if (!updated[handle])
            QVERIFY2(olds.size() == 1 && news.empty(), qPrintable(story));
        // Both: the new occurrence was registered after the old one's claim, so its update
        // returned after the old one's program had started.
        if (!olds.empty() && !news.empty()) {
            QVERIFY2(StartedNs(olds[0]) < returned[handle], qPrintable(story));
            QVERIFY2(news[0].seconds >= due + 2, qPrintable(story));
            ++bothStarted;
        }
    }
    qInfo("%d of %d updates came after the claim: both occurrences started", bothStarted,
          Count / 2);
}

void DaemonLoopTest::zoneFileReplacedMovesStartTimes() {
    DaemonSandbox sandbox;
    const QString zone = sandbox.Path(QStringLiteral("zone/localtime"));
    QVERIFY(QDir().mkpath(sandbox.Path(QStringLiteral("zone"))));
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/UTC"), zone));
    QProcessEnvironment environment = sandbox.Environment();
    environment.insert(QStringLiteral("TZ"), QLatin1Char(':') + zone);
    DaemonProcess daemon(DaemonSandbox::Daemon(), environment, sandbox.NewLog());
    QVERIFY(daemon.Start());
    QVERIFY(daemon.Log().contains(zone));
    // An hour and three seconds ahead on a UTC clock: three seconds ahead on a UTC+1 clock.
    const RegistrationTrigger trigger = DaemonSandbox::RecorderAt("moved by the zone", 3603);
    const std::uint32_t handle = sandbox.CreateOrFail(trigger);
    QVERIFY(daemon.WaitForLog(QStringLiteral("registration %1 at").arg(handle)));

    const QString replacement = zone + QStringLiteral(".new");
    QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/Etc/GMT-1"), replacement));
    QVERIFY(::rename(QFile::encodeName(replacement).constData(),
                     QFile::encodeName(zone).constData()) == 0);
    QVERIFY(daemon.WaitForLog(QStringLiteral("time zone changed")));
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    daemon.Stop();

    QVERIFY(sandbox.Records()[0].seconds >= Instant(trigger.start) - 3600);
}

void DaemonLoopTest::listPrintsTheRegistrations() {
    DaemonSandbox sandbox;
    const std::uint32_t first =
        sandbox.CreateOrFail({"/usr/bin/tindrel", "say \"hi\"", {2030, 5, 6, 7, 8, 9}});
    const std::uint32_t second =
        sandbox.CreateOrFail({"/usr/bin/tindrel", "", {2029, 1, 1, 0, 0, 0}});
    MarkStarted(sandbox.Store(), second);
    QFile corrupt(sandbox.StoreFolder() + QStringLiteral("/77"));
    QVERIFY(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("not a registration\n");
    corrupt.close();

    QProcess list;
    list.setProcessEnvironment(sandbox.Environment());
    list.start(QStringLiteral(TINDREL_SCHEDULER_PATH), {QStringLiteral("--list")});
    QVERIFY(list.waitForFinished(DaemonProcess::WaitMs));
    const QString output = QString::fromUtf8(list.readAllStandardOutput());
    const QString errors = QString::fromUtf8(list.readAllStandardError());

    QCOMPARE(list.exitCode(), 0);
    QVERIFY(output.contains(QStringLiteral("daemon: not running")));
    const int firstAt = output.indexOf(
        QStringLiteral(
            "%1  2030-05-06 07:08:09  \"/usr/bin/tindrel\"  \"say \\\"hi\\\"\"  waiting\n")
            .arg(first));
    const int secondAt = output.indexOf(
        QStringLiteral("%1  2029-01-01 00:00:00  \"/usr/bin/tindrel\"  \"\"  started ")
            .arg(second));
    QVERIFY2(firstAt > 0 && secondAt > 0, qPrintable(output));
    QVERIFY2(secondAt < firstAt, "not earliest first");
    QVERIFY2(output.contains(QStringLiteral(" (1 start), not yet claimed\n")), qPrintable(output));
    QVERIFY2(errors.contains(corrupt.fileName() + QStringLiteral(": skipped: corrupt")),
             qPrintable(errors));
}

void DaemonLoopTest::startLostInACrashIsMadeAgain() {
    DaemonSandbox sandbox;
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("lost", -30));
    MarkStarted(sandbox.Store(), handle);

    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QCOMPARE(daemon.Stop(), 0);

    QCOMPARE(sandbox.Records()[0].claim, std::string("claimed"));
    QVERIFY(sandbox.Store().Names().Value().empty());
    QVERIFY2(daemon.Log().contains(QStringLiteral("registration %1 was never claimed").arg(handle)),
             qPrintable(daemon.Log()));
    QCOMPARE(
        daemon.CountInLog(QStringLiteral("started again (start 2): registration %1 ").arg(handle)),
        1);
}

// A program that never claims (it crashed before, or is not one that claims) is started a few
// times, then its occurrence is kept as missed, so that it does not start for ever and is not
// lost either.
void DaemonLoopTest::unclaimedIsStartedAgainThenMissed() {
    DaemonSandbox sandbox;
    QProcessEnvironment environment = sandbox.Environment();
    environment.insert(QStringLiteral("TINDREL_RECORD_CLAIM"), QStringLiteral("no"));
    environment.remove(QStringLiteral("TINDREL_RESTART_DELAY_S")); // the daemon's own 5 s
    DaemonProcess daemon(DaemonSandbox::Daemon(), environment, sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("never", 1));

    QVERIFY2(daemon.WaitForLog(QStringLiteral("registration %1 missed: its program never claimed "
                                              "it in 3 starts")
                                   .arg(handle),
                               1, 40000),
             qPrintable(daemon.Log()));
    QCOMPARE(daemon.Stop(), 0);

    const std::vector<RecordedStart> records = sandbox.Records();
    QCOMPARE(records.size(), std::size_t(3));
    for (const RecordedStart& record : records)
        QCOMPARE(record.registration, std::to_string(handle));
    QVERIFY(records[1].seconds - records[0].seconds >= 4);
    QVERIFY(records[2].seconds - records[1].seconds >= 4);
    QVERIFY(sandbox.Store().Names().Value().empty());
    const std::vector<Registration> missed = sandbox.Store().MissedRings().Value().missed;
    QCOMPARE(missed.size(), std::size_t(1));
    QCOMPARE(missed[0].handle, handle);
    QCOMPARE(missed[0].trigger.arguments, std::string("never"));
}

// The program cannot be started (moved by an upgrade, say): the occurrence is missed, `--list`
// says why, and once the program is there it is started with the next daemon and rung once.
void DaemonLoopTest::programThatCannotStartIsMissedThenRung() {
    DaemonSandbox sandbox;
    const QString moved = sandbox.Path(QStringLiteral("bin/recorder"));
    QVERIFY(QDir().mkpath(sandbox.Path(QStringLiteral("bin"))));
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    RegistrationTrigger trigger = DaemonSandbox::RecorderAt("late", 1);
    trigger.application = moved.toStdString();
    const std::uint32_t handle = sandbox.CreateOrFail(trigger);
    QVERIFY2(daemon.WaitForLog(QStringLiteral("registration %1 missed: its program could not be "
                                              "started")
                                   .arg(handle),
                               1, 40000),
             qPrintable(daemon.Log()));
    // Said once, however many events the change and later ones of the store bring.
    const std::uint32_t other = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("later", 3600));
    QVERIFY(daemon.WaitForLog(QStringLiteral("registration %1 at ").arg(other)));
    QVERIFY(sandbox.Store().Cancel(other).Value());
    QVERIFY(daemon.WaitForLog(QStringLiteral("registration %1 removed").arg(other)));
    QCOMPARE(daemon.CountInLog(QStringLiteral("%1 missed").arg(handle)), 1);
    QCOMPARE(daemon.Stop(), 0);
    // The alarm's next occurrence is registered under the same handle while its ring waits.
    trigger.start = {2999, 1, 1, 7, 0, 0};
    QVERIFY(sandbox.Store().Exists(handle).Value());
    QVERIFY(sandbox.Store().Update(handle, trigger).Ok());

    QProcess list;
    list.setProcessEnvironment(sandbox.Environment());
    list.start(DaemonSandbox::Daemon(), {QStringLiteral("--list")});
    QVERIFY(list.waitForFinished(DaemonProcess::WaitMs));
    const QString output = QString::fromUtf8(list.readAllStandardOutput());
    QVERIFY2(output.contains(QStringLiteral("  missed: its program could not be started: cannot "
                                            "start %1: No such file or directory\n")
                                 .arg(moved)),
             qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("2999-01-01 07:00:00")), qPrintable(output));

    QVERIFY(QFile::copy(QStringLiteral(TINDREL_RECORDER_PATH), moved));
    DaemonProcess next(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(next.Start());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QCOMPARE(next.Stop(), 0);
    QCOMPARE(sandbox.Records()[0].claim, std::string("claimed"));
    QVERIFY(!sandbox.Store().ReadRing(handle).Value());
    QVERIFY(sandbox.Store().MissedRings().Value().missed.empty());
    QCOMPARE(sandbox.Store().Read(handle).Value()->trigger.start, trigger.start);
}

// A reminder that ends with its ring taken, before the user's choice was saved: the daemon learns
// of it at once and keeps the ring as missed, and rings it with its next start.
void DaemonLoopTest::takerThatEndsLeavesItsRingMissed() {
    DaemonSandbox sandbox;
    QProcessEnvironment environment = sandbox.Environment();
    environment.insert(QStringLiteral("TINDREL_RECORD_DONE"), QStringLiteral("no"));
    DaemonProcess daemon(DaemonSandbox::Daemon(), environment, sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("killed", 1));
    QVERIFY2(daemon.WaitForLog(
                 QStringLiteral("ring of registration %1 missed: its reminder (pid").arg(handle)),
             qPrintable(daemon.Log()));
    QCOMPARE(daemon.Stop(), 0);
    const std::vector<Registration> missed = sandbox.Store().MissedRings().Value().missed;
    QCOMPARE(missed.size(), std::size_t(1));
    QVERIFY2(missed[0].missed->find("ended before the user's choice was saved") !=
                 std::string::npos,
             missed[0].missed->c_str());
    QVERIFY(daemon.CountInLog(QStringLiteral("started registration %1 ").arg(handle)) == 1);

    DaemonProcess next(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(next.Start());
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(2), DaemonProcess::WaitMs);
    QCOMPARE(next.Stop(), 0);
    QCOMPARE(sandbox.Records()[1].claim, std::string("claimed"));
    QVERIFY(!sandbox.Store().Exists(handle).Value());
}

// SIGKILL at random moments while registrations fall due, a new daemon right after each: every
// registration starts at least once and is claimed exactly once.
void DaemonLoopTest::killedAtRandomMomentsLosesNoStart() {
    DaemonSandbox sandbox;
    constexpr int Trials = 200;
    constexpr int Overdue = 100;
    constexpr int Spread = 300; // due over the seconds the trials take
    std::set<std::uint32_t> handles;
    for (int i = 0; i < Overdue; ++i)
        handles.insert(sandbox.CreateOrFail(DaemonSandbox::RecorderAt("overdue", -10)));
    const std::int64_t first = DaemonSandbox::Now() + 1;
    for (int i = 0; i < Spread; ++i)
        handles.insert(sandbox.CreateOrFail(
            {TINDREL_RECORDER_PATH, "due", DaemonSandbox::UtcWallTime(first + i % 8)}));
    QCOMPARE(handles.size(), std::size_t(Overdue + Spread));

    const unsigned seed = Seed();
    const QString again =
        QStringLiteral("seed %1 (TINDREL_TEST_SEED=%1 sleeps as this run did)").arg(seed);
    qInfo("%s", qPrintable(again));
    std::mt19937 random(seed);
    int killedWhileStarting = 0;
    QStringList logs;
    for (int trial = 0; trial < Trials; ++trial) {
        logs << sandbox.NewLog();
        DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), logs.last());
        daemon.Launch();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 60000));
        daemon.Kill();
        killedWhileStarting += daemon.CountInLog(QStringLiteral("started ")) > 0;
    }
    qInfo("%d of %d daemons were killed after starting something", killedWhileStarting, Trials);
    logs << sandbox.NewLog();
    DaemonProcess last(DaemonSandbox::Daemon(), sandbox.Environment(), logs.last());
    QVERIFY(last.Start());
    // Programs of killed daemons may still be writing down their claims.
    const auto startsByHandle = [&] {
        std::map<std::uint32_t, std::vector<RecordedStart>> starts;
        for (const RecordedStart& record : sandbox.Records())
            starts[std::uint32_t(std::stoul(record.registration))].push_back(record);
        return starts;
    };
    const auto claimedCount = [&] {
        std::size_t count = 0;
        for (const auto& entry : startsByHandle())
            count += Claims(entry.second).contains(QStringLiteral("claimed"));
        return count;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(claimedCount() == handles.size(), qPrintable(again), 60000);
    QCOMPARE(last.Stop(), 0);
    QVERIFY(sandbox.Store().Names().Value().empty());

    const std::map<std::uint32_t, std::vector<RecordedStart>> starts = startsByHandle();
    QCOMPARE(starts.size(), handles.size());
    for (const auto& [handle, records] : starts) {
        const QStringList claims = Claims(records);
        if (handles.count(handle) && claims.count(QStringLiteral("claimed")) == 1 &&
            claims.count(QStringLiteral("failed")) == 0)
            continue;
        QFAIL(qPrintable(
            again + QStringLiteral("\nregistration %1 not claimed exactly once: ").arg(handle) +
            claims.join(QStringLiteral(", ")) + LinesAbout(logs, handle, records)));
    }
}

// A writer killed between writing and renaming leaves its hidden file; the daemon removes those
// older than a minute, and leaves a fresh one that a writer may still be about to rename.
void DaemonLoopTest::staleTemporariesRemovedAtStart() {
    DaemonSandbox sandbox;
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("ahead", 3600));
    const QString stale = sandbox.StoreFolder() + QStringLiteral("/.new-7-00000000000000aa");
    const QString fresh = sandbox.StoreFolder() + QStringLiteral("/.new-8-00000000000000bb");
    const QString other = sandbox.StoreFolder() + QStringLiteral("/.other");
    for (const QString& path : {stale, fresh, other}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("tindrel-registration 1\n");
    }
    const timespec twoMinutesAgo{std::time_t(DaemonSandbox::Now() - 120), 0};
    const timespec times[] = {twoMinutesAgo, twoMinutesAgo};
    for (const QString& path : {stale, other})
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);

    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    QCOMPARE(daemon.Stop(), 0);

    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(fresh));
    QVERIFY(QFile::exists(other));
    QVERIFY2(daemon.Log().contains(QStringLiteral("removed %1, a temporary file").arg(stale)),
             qPrintable(daemon.Log()));
}

void DaemonLoopTest::startsOnAFullDisk() {
    DaemonSandbox sandbox;
    const SmallFileSystem disk(sandbox.Path(QStringLiteral("state")));
    if (!disk.Error().isEmpty())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1); mounting needs root")
                             .arg(disk.Error())));
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("full", 2));
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    QVERIFY(disk.Fill());

    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QCOMPARE(daemon.Stop(), 0);
    QCOMPARE(sandbox.Records()[0].registration, std::to_string(handle));
    QCOMPARE(sandbox.Records()[0].claim, std::string("claimed"));
    QVERIFY(sandbox.Store().Names().Value().empty());
}

// A process that keeps the store's lock past the bound: the daemon says so in one line, serves on,
// and starts the registration once the lock is free.
void DaemonLoopTest::stuckStoreLockDelaysTheStartOnly() {
    DaemonSandbox sandbox;
    QProcessEnvironment environment = sandbox.Environment();
    environment.insert(QStringLiteral("TINDREL_LOCK_WAIT_MS"), QStringLiteral("300"));
    DaemonProcess daemon(DaemonSandbox::Daemon(), environment, sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("late", 1));
    FileDescriptor stuck = sandbox.HoldStoreLock();

    QVERIFY2(daemon.WaitForLog(QStringLiteral("/.lock: gave up waiting for the lock")),
             qPrintable(daemon.Log()));
    QVERIFY(daemon.IsRunning());
    QCOMPARE(sandbox.RecordCount(), std::size_t(0));
    stuck.Reset();
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QCOMPARE(daemon.Stop(), 0);
    QCOMPARE(sandbox.Records()[0].registration, std::to_string(handle));
    QCOMPARE(sandbox.Records()[0].claim, std::string("claimed"));
}

// A daemon started without the session's display (a login service started before the desktop
// exported it): its program ends at once, the ring is missed; a program started in the session
// hands its display over, and the ring starts again with it and rings once.
void DaemonLoopTest::missedForWantOfADisplayRingsWhenOneIsHandedOver() {
    DaemonSandbox sandbox;
    QProcessEnvironment environment = sandbox.Environment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("TINDREL_RECORD_NEEDS"), QStringLiteral("DISPLAY"));
    DaemonProcess daemon(DaemonSandbox::Daemon(), environment, sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("dark", 1));
    QVERIFY2(daemon.WaitForLog(QStringLiteral("registration %1 missed").arg(handle), 1, 40000),
             qPrintable(daemon.Log()));
    QCOMPARE(daemon.CountInLog(QStringLiteral("recorder ")), 3);
    QCOMPARE(sandbox.RecordCount(), std::size_t(0));

    const Result<bool> handed = sandbox.Store().HandOverSession({{"DISPLAY", ":77"}});
    QVERIFY2(handed.Ok() && handed.Value(), handed.Message().c_str());
    QVERIFY(!sandbox.Store().HandOverSession({{"DISPLAY", ":77"}}).Value()); // unchanged
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QVERIFY(daemon.WaitForLog(QStringLiteral("the session handed over DISPLAY=\":77\"")));
    QCOMPARE(daemon.Stop(), 0);
    QCOMPARE(sandbox.Records()[0].claim, std::string("claimed"));
    QCOMPARE(sandbox.Records()[0].registration, std::to_string(handle));
    QVERIFY(!sandbox.Store().Exists(handle).Value());
}

QTEST_GUILESS_MAIN(DaemonLoopTest)
#include "LoopTest.moc"
