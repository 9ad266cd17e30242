/*
 * Runs the scheduler's platform side against real processes and a store inside a sandbox.
 * SchedulerNotificationService writes registrations to the store, and a daemon on the same store
 * starts the registered program when its time comes. SchedulerDaemon::EnsureRunning is tested
 * apart from that, with DaemonLock::Holder telling which process holds the store. The environment
 * variables that steer it are changed through EnvironmentGuard, so they are put back even when a
 * failed check returns early.
 */
#include "DaemonProcess.h"
#include "SchedulerSandbox.h"
#include "TimeZoneGuard.h"
#include "platform/SchedulerDaemon.h"
#include "platform/SchedulerNotificationService.h"
#include "scheduler/DaemonLock.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {
// Sets environment variables for the test's lifetime and puts the old values back.
class EnvironmentGuard {
public:
    // Keeps the pointer and not a copy of the name, so the name must outlive the guard; string
    // literals do.
    void Set(const char* name, const QByteArray& value) {
        saved.emplace_back(name, qEnvironmentVariableIsSet(name), qgetenv(name));
        qputenv(name, value);
    }
    ~EnvironmentGuard() {
        // Backwards, so that a variable set twice ends with its oldest value.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            // A variable that was not set before is removed; an empty value would not be the same
            // to getenv.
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

class SchedulerPlatformTest : public QObject {
    Q_OBJECT

private slots:
    void serviceStartsTheProgramWithItsHandle();
    void serviceAnswersForGoneAndInvalid();
    void ensureRunningStartsOneDaemon();
    void ensureRunningWithoutDaemonAnswersFalse();
};

// The road of one alarm: create without arguments, update with the handle as arguments, the
// daemon starts the program with that text, and the registration is gone afterwards.
void SchedulerPlatformTest::serviceStartsTheProgramWithItsHandle() {
    const TimeZoneGuard utc("UTC"); // the sandbox's daemons keep UTC too
    SchedulerSandbox sandbox;
    DaemonProcess daemon(sandbox.Environment());
    QVERIFY(daemon.Start());
    SchedulerNotificationService service(sandbox.StoreFolder());
    // Two seconds ahead leaves time for the update: the registration must get its arguments before
    // it falls due.
    const DateTime start =
        DateTime::FromQDateTime(QDateTime::currentDateTime()).AddSpan(0, 0, 0, 2);
    NotificationTrigger trigger{QStringLiteral(TINDREL_RECORDER_PATH), QString(), start};

    const quint32 handle = service.CreateNotification(trigger);
    QVERIFY(handle != 0);
    QVERIFY(service.NotificationExists(handle));
    // Written as a signed number, so a handle from 2147483648 up appears negative.
    trigger.arguments = QString::number(qint32(handle));
    QVERIFY(service.UpdateNotification(handle, trigger));
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    // Stop waits until the started program has been reaped and the daemon has exited, so the
    // checks below see the final state.
    daemon.Stop();

    QCOMPARE(sandbox.Records()[0].arguments,
             std::vector<std::string>{trigger.arguments.toStdString()});
    QVERIFY(!service.NotificationExists(handle));
    QVERIFY(!service.UpdateNotification(handle, trigger));
}

void SchedulerPlatformTest::serviceAnswersForGoneAndInvalid() {
    SchedulerSandbox sandbox;
    SchedulerNotificationService service(sandbox.StoreFolder());
    const NotificationTrigger invalid{QStringLiteral("/usr/bin/tindrel"), QString(),
                                      DateTime::Invalid()};
    // Cyrillic in the path and the arguments shows that text comes back from the store unchanged.
    const NotificationTrigger unicode{QStringLiteral("/opt/тиндрел/tindrel"),
                                      QStringLiteral("Подъём"),
                                      DateTime::FromFields(2030, 1, 2, 3, 4, 5)};

    QCOMPARE(service.CreateNotification(invalid), 0u);
    QVERIFY(!service.CancelNotification(0));
    QVERIFY(!service.NotificationExists(0));
    QVERIFY(!service.UpdateNotification(0, unicode));
    const quint32 handle = service.CreateNotification(unicode);
    QVERIFY(handle != 0);
    const Registration stored = *sandbox.Store().Read(handle).Value();
    QCOMPARE(QString::fromStdString(stored.trigger.application), unicode.application);
    QCOMPARE(QString::fromStdString(stored.trigger.arguments), unicode.arguments);
    QCOMPARE(stored.trigger.start, (WallTime{2030, 1, 2, 3, 4, 5}));
    // An invalid start is refused for a live handle too, and the cancel that follows still finds
    // the registration.
    QVERIFY(!service.UpdateNotification(handle, invalid));
    QVERIFY(service.CancelNotification(handle));
    QVERIFY(!service.CancelNotification(handle));
}

void SchedulerPlatformTest::ensureRunningStartsOneDaemon() {
    SchedulerSandbox sandbox;
    EnvironmentGuard environment;
    // Both variables lead into the sandbox, so the daemon serves the store where Holder looks.
    // They must be set before EnsureRunning.
    environment.Set("HOME", QFile::encodeName(sandbox.Path(QStringLiteral("home"))));
    environment.Set("XDG_STATE_HOME", QFile::encodeName(sandbox.Path(QStringLiteral("state"))));
    // The daemon is the one beside the program's executable, which need not exist itself.
    const QString app = BinFolder() + QStringLiteral("/tindrel");

    QVERIFY(SchedulerDaemon::EnsureRunning(app));
    const pid_t daemon = DaemonLock::Holder(sandbox.StoreFolder().toStdString());
    QVERIFY(daemon > 0);
    // Ends exactly the daemon this test started, also when a check fails.
    auto stop = qScopeGuard([daemon] { ::kill(daemon, SIGTERM); });
    // The daemon has a session of its own, so the end of the test's session or terminal does not
    // take it along.
    QVERIFY(getsid(daemon) != getsid(0));
    QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(daemon)),
             QStringLiteral("/dev/null"));
    QVERIFY(SchedulerDaemon::EnsureRunning(app));
    QCOMPARE(DaemonLock::Holder(sandbox.StoreFolder().toStdString()), daemon);

    // Dismissed before the explicit kill: a second SIGTERM could hit another process that was
    // given the same pid.
    stop.dismiss();
    QCOMPARE(::kill(daemon, SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(DaemonLock::Holder(sandbox.StoreFolder().toStdString()), pid_t(0),
                              DaemonProcess::WaitMs);
}

void SchedulerPlatformTest::ensureRunningWithoutDaemonAnswersFalse() {
    SchedulerSandbox sandbox;
    QTemporaryDir empty;
    EnvironmentGuard environment;
    environment.Set("HOME", QFile::encodeName(sandbox.Path(QStringLiteral("home"))));
    environment.Set("XDG_STATE_HOME", QFile::encodeName(sandbox.Path(QStringLiteral("state"))));
    // The daemon must not be found beside the program or on PATH, so both point to the empty
    // folder.
    environment.Set("PATH", QFile::encodeName(empty.path()));

    QVERIFY(!SchedulerDaemon::EnsureRunning(empty.filePath(QStringLiteral("tindrel"))));
    QCOMPARE(DaemonLock::Holder(sandbox.StoreFolder().toStdString()), pid_t(0));
}

QTEST_GUILESS_MAIN(SchedulerPlatformTest)
#include "SchedulerPlatformTest.moc"
