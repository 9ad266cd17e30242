// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "ProgramHome.h"
#include "XdoTool.h"
#include "model/SystemClock.h"
#include "platform/StepHold.h"
#include "storage/AlarmFile.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <csignal>

namespace {
// Runs one real daemon and two starts of the program over the same home. The first start is held
// at a chosen step and killed, and the alarm file, the store and the daemon's list then show what
// it left. The second start runs freely, and the same handle is followed through its registered
// time, its reminder and its dismissal to an empty store.
constexpr int WaitMs = ProgramHome::WaitMs;
// Room for the killed start and the next one before the alarm falls due.
constexpr int LeadSeconds = 20;

} // namespace

// A start ended between saving a new handle and giving its registration a time leaves the
// registration parked: `--list` names it so, and the next start gives it its time, so the alarm
// rings.
class ParkedRegistrationTest : public QObject {
    Q_OBJECT

private slots:
    // A skip here skips every test of the class.
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void killedStartIsCompletedByTheNext() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        AlarmTable alarms;
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("Новое");
        alarm.time = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
        alarms.Append(alarm); // not registered yet: the start gives it a handle
        XmlDocument document;
        QVERIFY(SaveAlarms(document, home.AlarmsPath(), alarms));
        QVERIFY2(home.StartDaemon(), "logs on standard error");

        QProcess killed;
        QProcessEnvironment environment = home.Environment();
        // Set only in this local environment, which the killed process alone gets, so the later
        // start is not held.
        environment.insert(QStringLiteral("TINDREL_TEST_HOLD"),
                           QLatin1String(StepHold::ParkedSaved));
        killed.setProcessEnvironment(environment);
        killed.start(home.Tindrel(), {});
        QVERIFY(killed.waitForStarted(WaitMs));
        // "T" is a stopped process: the kill must wait for it, or it could land before the handle
        // is saved.
        QTRY_COMPARE_WITH_TIMEOUT(ProgramHome::StateOf(killed.processId()), QByteArray("T"),
                                  WaitMs);
        QCOMPARE(::kill(pid_t(killed.processId()), SIGKILL), 0);
        QVERIFY(killed.waitForFinished(WaitMs));

        const quint32 handle = home.SavedAlarm()->handle;
        QVERIFY(handle != 0);
        const auto parked = home.Store().Read(handle);
        QVERIFY2(parked.Ok() && parked.Value(), parked.Message().c_str());
        // A time this far off cannot fall due while the registration is parked.
        QCOMPARE(parked.Value()->trigger.start, (WallTime{9999, 12, 31, 23, 59, 59}));
        const QString listed = home.DaemonList();
        QVERIFY2(listed.contains(QStringLiteral("не зарегистрировано: программа ещё не задала "
                                                "время")),
                 qPrintable(listed));

        QVERIFY2(home.StartProgram(), "logs on standard error");
        // Read under the old handle: the next start must complete this registration, not add
        // another.
        const auto completed = home.Store().Read(handle);
        QVERIFY2(completed.Ok() && completed.Value(), completed.Message().c_str());
        QCOMPARE(FromWallTime(completed.Value()->trigger.start), alarm.time);
        QCOMPARE(completed.Value()->trigger.arguments, std::to_string(handle));
        // With a lead of 20 s this waits up to 30 s, enough even if the start took no time.
        const QString window = home.WaitForReminder(handle, (LeadSeconds + 10) * 1000);
        QVERIFY2(!window.isEmpty(), qPrintable(home.Logs()));
        const qint64 reminder = home.StartedPids(handle).first();
        QVERIFY(ProgramHome::Dismiss(reminder, window));
        // The saved state and the store are checked only once the reminder's process has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(reminder, home.Tindrel()), WaitMs);
        QCOMPARE(home.SavedAlarm()->state, quint8(Off));
        // Without QDir::Hidden the listing leaves out dot files.
        QCOMPARE(QDir(home.StoreFolder()).entryList(QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(ParkedRegistrationTest)
#include "ParkedRegistrationTest.moc"
