// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"
#include "DaemonSandbox.h"
#include "TimeZoneGuard.h"
#include "platform/DaemonKeeper.h"
#include "platform/StoreRegistrations.h"
#include "platform/StoreRingRecords.h"
#include "registrations/DaemonLock.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Sets environment variables for the test's lifetime and puts the old values back.
class EnvironmentGuard {
public:
    void Set(const char* name, const QByteArray& value) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
        qputenv(name, value);
    }
    // A null value unsets the variable.
    void SetOrUnset(const char* name, const QByteArray& value) {
        Set(name, value);
        if (value.isNull())
            qunsetenv(name);
    }
    ~EnvironmentGuard() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (std::get<1>(*it))
                qputenv(std::get<0>(*it), std::get<2>(*it));
            else
                qunsetenv(std::get<0>(*it));
        }
    }

private:
    std::vector<std::tuple<const char*, bool, QByteArray>> saved;
};

QString BinFolder() {
    return qEnvironmentVariable("TINDREL_BIN_DIR");
}
} // namespace

class DaemonPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void serviceStartsTheProgramWithItsHandle();
    void serviceAnswersForGoneAndInvalid();
    void serviceRingsAMissedRingOnce();
    void launchIsReadFromTheEnvironment_data();
    void launchIsReadFromTheEnvironment();
    void refusedRecordsSayWhy_data();
    void refusedRecordsSayWhy();
    void keepRunningStartsOneDaemonWithoutWaiting();
    void endedDaemonIsStartedAgain();
    void daemonNotFoundIsAProblem();
    void refusedStoreIsAProblem_data();
    void refusedStoreIsAProblem();
};

// The road of one alarm: create without arguments, update with the handle as arguments, the
// daemon starts the program with that text, and the registration is gone afterwards.
void DaemonPlatformTest::serviceStartsTheProgramWithItsHandle() {
    const TimeZoneGuard utc("UTC"); // the sandbox's daemons keep UTC too
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    StoreRegistrations service(sandbox.StoreFolder());
    const DateTime start =
        DateTime::FromQDateTime(QDateTime::currentDateTime()).AddSpan(0, 0, 0, 2);
    NotificationTrigger trigger{QStringLiteral(TINDREL_RECORDER_PATH), QString(), start};

    const quint32 handle = service.CreateNotification(trigger);
    QVERIFY(handle != 0);
    QVERIFY(service.NotificationExists(handle));
    trigger.arguments = QString::number(qint32(handle));
    QVERIFY(service.UpdateNotification(handle, trigger));
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    daemon.Stop();

    QCOMPARE(sandbox.Records()[0].arguments,
             std::vector<std::string>{trigger.arguments.toStdString()});
    QVERIFY(!service.NotificationExists(handle));
    QVERIFY(!service.UpdateNotification(handle, trigger));
}

void DaemonPlatformTest::serviceAnswersForGoneAndInvalid() {
    DaemonSandbox sandbox;
    StoreRegistrations service(sandbox.StoreFolder());
    const NotificationTrigger invalid{QStringLiteral("/usr/bin/tindrel"), QString(),
                                      DateTime::Invalid()};
    const NotificationTrigger unicode{QStringLiteral("/opt/тиндрел/tindrel"),
                                      QStringLiteral("Подъём"),
                                      DateTime::FromFields(2030, 1, 2, 3, 4, 5)};

    QCOMPARE(service.CreateNotification(invalid), 0u);
    QVERIFY2(service.LastError().contains(QStringLiteral("is not a real date and time")),
             qPrintable(service.LastError()));
    QVERIFY(!service.CancelNotification(0));
    QVERIFY(!service.NotificationExists(0));
    QVERIFY(!service.UpdateNotification(0, unicode));
    QCOMPARE(service.LastError(), QStringLiteral("no registration 0"));
    const quint32 handle = service.CreateNotification(unicode);
    QVERIFY(handle != 0);
    const Registration stored = *sandbox.Store().Read(handle).Value();
    QCOMPARE(QString::fromStdString(stored.trigger.application), unicode.application);
    QCOMPARE(QString::fromStdString(stored.trigger.arguments), unicode.arguments);
    QCOMPARE(stored.trigger.start, (WallTime{2030, 1, 2, 3, 4, 5}));
    QVERIFY(!service.UpdateNotification(handle, invalid));
    QVERIFY(service.CancelNotification(handle));
    QVERIFY(!service.CancelNotification(handle));
}

// What a main window does with a ring that was missed: finds it with its due time and reason,
// takes it (no one else can meanwhile), and ends it once the choice is saved. Its start also
// hands the session's display to the daemon.
void DaemonPlatformTest::serviceRingsAMissedRingOnce() {
    DaemonSandbox sandbox;
    StoreRegistrations service(sandbox.StoreFolder());
    StoreRingRecords rings(sandbox.StoreFolder());
    const quint32 handle = sandbox.CreateOrFail({"/usr/bin/tindrel", "5", {2030, 1, 2, 3, 4, 5}});
    QVERIFY(sandbox.Store()
                .MarkStarted(handle, 1900000000, [](const Registration&) { return true; })
                .Ok());
    QVERIFY(sandbox.Store().MarkMissed(handle, "no display").Value());

    const RingAnswer<QVector<MissedRing>> listed = rings.MissedRings();
    QVERIFY2(!listed.Failed(), qPrintable(listed.failure));
    const QVector<MissedRing>& missed = listed.value;
    QCOMPARE(missed.size(), 1);
    QCOMPARE(missed[0].ring, handle);
    QCOMPARE(missed[0].arguments, QStringLiteral("5"));
    QCOMPARE(missed[0].due, DateTime::FromFields(2030, 1, 2, 3, 4, 5));
    QCOMPARE(missed[0].why, QStringLiteral("no display"));
    QVERIFY(!missed[0].shown);
    const RingLaunch launch{RingLaunch::Missed, handle, 0};
    const LaunchClaim taken = rings.Claim(launch).value;
    QCOMPARE(taken.outcome, LaunchClaim::Taken);
    QCOMPARE(taken.due, missed[0].due);
    QCOMPARE(StoreRingRecords(sandbox.StoreFolder()).Claim(launch).value.outcome,
             LaunchClaim::Repeat);
    QVERIFY(rings.MissedRings().value.isEmpty());
    QVERIFY(rings.Done(handle).value);
    QVERIFY(!rings.Done(handle).value);
    QVERIFY(!service.NotificationExists(handle));

    EnvironmentGuard environment;
    environment.Set("DISPLAY", ":42");
    environment.Set("WAYLAND_DISPLAY", "");
    rings.HandOverSession();
    const Result<SessionFile::Variables> session = sandbox.Store().Session();
    QVERIFY2(session.Ok(), session.Message().c_str());
    QVERIFY(std::count(session.Value().begin(), session.Value().end(),
                       std::pair<std::string, std::string>("DISPLAY", ":42")) == 1);
    for (const auto& variable : session.Value())
        QVERIFY(variable.first != "WAYLAND_DISPLAY");
}

namespace {
// A sandbox whose store the current user's daemon serves: HOME and XDG_STATE_HOME point into it.
struct DaemonHome {
    DaemonSandbox sandbox;
    EnvironmentGuard environment;

    DaemonHome() {
        // This must happen before KeepRunning(), since a started daemon finds its store through
        // the environment it inherits.
        environment.Set("HOME", QFile::encodeName(sandbox.Path(QStringLiteral("home"))));
        environment.Set("XDG_STATE_HOME", QFile::encodeName(sandbox.Path(QStringLiteral("state"))));
    }
    pid_t Holder() const { return DaemonLock::Holder(sandbox.StoreFolder().toStdString()); }
};

// Ends exactly the daemon that serves the sandbox, as the test ends.
auto StopDaemonAtEnd(const DaemonHome& home) {
    // The holder is looked up when the guard runs, so a restarted daemon is the one that gets the
    // signal. The check for a positive pid is essential: kill() with 0 would signal the test's own
    // process group. The guard refers to home and must be declared after it.
    return qScopeGuard([&home] {
        if (home.Holder() > 0)
            ::kill(home.Holder(), SIGTERM);
    });
}
} // namespace

void DaemonPlatformTest::launchIsReadFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("registration");
    QTest::addColumn<QByteArray>("prepared");
    QTest::addColumn<QByteArray>("missed");
    QTest::addColumn<int>("way");
    QTest::addColumn<quint32>("ring");
    QTest::addColumn<qint64>("placedFor");
    const QByteArray unset;
    QTest::newRow("by hand") << unset << unset << unset << int(RingLaunch::ByHand) << 0u
                             << qint64(0);
    QTest::newRow("at its time") << QByteArray("40") << unset << unset << int(RingLaunch::AtItsTime)
                                 << 40u << qint64(0);
    QTest::newRow("before its time") << QByteArray("40") << QByteArray("1900000000") << unset
                                     << int(RingLaunch::BeforeItsTime) << 40u << qint64(1900000000);
    // A start before its time that became the main window starts missed rings with its own
    // environment: they ring at once, and never wait for its registration's time.
    QTest::newRow("missed, started by a prepared start")
        << QByteArray("40") << QByteArray("1900000000") << QByteArray("77")
        << int(RingLaunch::Missed) << 77u << qint64(0);
    QTest::newRow("no number") << QByteArray("abc") << unset << unset << int(RingLaunch::ByHand)
                               << 0u << qint64(0);
    QTest::newRow("zero") << QByteArray("0") << unset << QByteArray("0") << int(RingLaunch::ByHand)
                          << 0u << qint64(0);
}

void DaemonPlatformTest::launchIsReadFromTheEnvironment() {
    QFETCH(QByteArray, registration);
    QFETCH(QByteArray, prepared);
    QFETCH(QByteArray, missed);
    QFETCH(int, way);
    QFETCH(quint32, ring);
    QFETCH(qint64, placedFor);
    EnvironmentGuard environment;
    environment.SetOrUnset(StoreRingRecords::RegistrationVariable, registration);
    environment.SetOrUnset(StoreRingRecords::PreparedVariable, prepared);
    environment.SetOrUnset(StoreRingRecords::MissedRingVariable, missed);
    DaemonSandbox sandbox;
    const RingLaunch launch = StoreRingRecords(sandbox.StoreFolder()).Launch();
    QCOMPARE(int(launch.way), way);
    QCOMPARE(launch.ring, ring);
    QCOMPARE(launch.placedFor, placedFor);
}

void DaemonPlatformTest::refusedRecordsSayWhy_data() {
    QTest::addColumn<int>("way");
    QTest::addColumn<int>("outcome");
    // At its time the ring is this process's all the same: a repeat rings once more at worst.
    QTest::newRow("at its time") << int(RingLaunch::AtItsTime) << int(LaunchClaim::Taken);
    // Not claimed before its time: the daemon starts it at the time.
    QTest::newRow("before its time") << int(RingLaunch::BeforeItsTime) << int(LaunchClaim::Repeat);
    // Left missed: the next chance rings it.
    QTest::newRow("missed") << int(RingLaunch::Missed) << int(LaunchClaim::Repeat);
}

// A store that may not be used answers every call with the store's reason, which names it.
void DaemonPlatformTest::refusedRecordsSayWhy() {
    QFETCH(int, way);
    QFETCH(int, outcome);
    DaemonSandbox sandbox;
    const QByteArray store = QFile::encodeName(sandbox.StoreFolder());
    QVERIFY(QDir().mkpath(sandbox.StoreFolder()));
    QCOMPARE(::chmod(store.constData(), 0777), 0);
    StoreRingRecords rings(sandbox.StoreFolder());
    const RingAnswer<LaunchClaim> claim = rings.Claim({RingLaunch::Way(way), 40, 1900000000});
    QCOMPARE(int(claim.value.outcome), outcome);
    QVERIFY2(claim.failure.contains(sandbox.StoreFolder()), qPrintable(claim.failure));
    const RingAnswer<bool> kept = rings.KeepChoice({40, 5, false, true, 0, DateTime::Invalid()});
    QVERIFY(!kept.value);
    QVERIFY2(kept.failure.contains(sandbox.StoreFolder()), qPrintable(kept.failure));
    QVERIFY(rings.ChosenRings().Failed());
    QVERIFY(rings.MissedRings().Failed());
}

void DaemonPlatformTest::keepRunningStartsOneDaemonWithoutWaiting() {
    DaemonHome home;
    // The daemon is the one beside the program's executable, which need not exist itself.
    DaemonKeeper watch(BinFolder() + QStringLiteral("/tindrel"));
    auto stop = StopDaemonAtEnd(home);
    watch.KeepRunning();
    QTRY_VERIFY_WITH_TIMEOUT(home.Holder() > 0, DaemonProcess::WaitMs);
    const pid_t daemon = home.Holder();
    QVERIFY(getsid(daemon) != getsid(0));
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(daemon)),
             QStringLiteral("/dev/null"));
    watch.KeepRunning();
    QTest::qWait(300); // a second daemon would have taken the lock by now, or exited
    QCOMPARE(home.Holder(), daemon);
    QVERIFY(watch.Problem().isEmpty());
}

// Killed, the daemon is started again within two seconds, with no polling in between.
void DaemonPlatformTest::endedDaemonIsStartedAgain() {
    DaemonHome home;
    DaemonKeeper watch(BinFolder() + QStringLiteral("/tindrel"));
    auto stop = StopDaemonAtEnd(home);
    watch.KeepRunning();
    QTRY_VERIFY_WITH_TIMEOUT(home.Holder() > 0, DaemonProcess::WaitMs);
    // Served for longer than a daemon that refuses its store would live.
    QTest::qWait(1100);
    const pid_t first = home.Holder();
    QCOMPARE(::kill(first, SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(home.Holder() > 0 && home.Holder() != first, 2000);
    QVERIFY(watch.Problem().isEmpty());
}

void DaemonPlatformTest::daemonNotFoundIsAProblem() {
    DaemonHome home;
    QTemporaryDir empty;
    home.environment.Set("PATH", QFile::encodeName(empty.path()));
    DaemonKeeper watch(empty.filePath(QStringLiteral("tindrel")));
    QSignalSpy changed(&watch, &DaemonWatch::ProblemChanged);
    watch.KeepRunning();
    QCOMPARE(changed.count(), 1);
    QVERIFY(watch.Problem().contains(QStringLiteral("не удаётся запустить планировщик")));
    QCOMPARE(home.Holder(), pid_t(0));
}

void DaemonPlatformTest::refusedStoreIsAProblem_data() {
    QTest::addColumn<bool>("otherOwner");
    QTest::addColumn<QString>("reason");
    QTest::newRow("writable by others") << false << QStringLiteral("права 0777");
    QTest::newRow("another user's") << true << QStringLiteral("другому пользователю");
}

void DaemonPlatformTest::refusedStoreIsAProblem() {
    QFETCH(bool, otherOwner);
    QFETCH(QString, reason);
    DaemonHome home;
    const QByteArray store = QFile::encodeName(home.sandbox.StoreFolder());
    QVERIFY(QDir().mkpath(home.sandbox.StoreFolder()));
    if (otherOwner && (::geteuid() != 0 || ::chown(store.constData(), 65534, 65534) != 0))
        QSKIP("giving the store to another user needs root");
    if (!otherOwner)
        QCOMPARE(::chmod(store.constData(), 0777), 0);
    DaemonKeeper watch(BinFolder() + QStringLiteral("/tindrel"));
    auto stop = StopDaemonAtEnd(home);
    watch.KeepRunning();
    QVERIFY(watch.Problem().contains(home.sandbox.StoreFolder()));
    QVERIFY2(watch.Problem().contains(reason), qPrintable(watch.Problem()));
    QCOMPARE(home.Holder(), pid_t(0));
}

QTEST_GUILESS_MAIN(DaemonPlatformTest)
#include "PlatformTest.moc"
