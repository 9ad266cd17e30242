// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "ProgramHome.h"
#include "XdoTool.h"
#include "model/SystemClock.h"

#include <QFile>
#include <QTest>

namespace {
constexpr int Repetitions = 20;
// A reminder may ignore keys for a moment after it shows, so that typing meant for another
// window does not dismiss it.
constexpr int KeyGuardMs = 1600;
// Long enough for a second start of the registration, or a second reminder, to show.
constexpr int SettleMs = 1500;
} // namespace

// A Once alarm falls due while neither the program nor the daemon runs; the user then starts the
// program, which starts the daemon itself, and the daemon starts the overdue registration at
// once, while the plain start registers every alarm. The alarm must ring exactly once and end off,
// with nothing registered for it any more.
class OverdueAtPlainStartTest : public QObject {
    Q_OBJECT

    static void RingOnce(int repetition) {
        ProgramHome home;
        QVERIFY(home.Prepare());
        const DateTime now = SystemClock::Instance().Now();
        AlarmTable alarms;
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("Пропущенный");
        alarm.time = now.AddSpan(0, 0, -1, 0);
        alarms.Append(alarm);
        QVERIFY(home.WriteAlarms(alarms, alarm.time));
        const quint32 handle = alarms[0].handle;
        QCOMPARE(home.DaemonPid(), qint64(0));

        QVERIFY2(home.StartProgram(), "logs on standard error");
        const QString window = home.WaitForReminder(handle);
        QVERIFY2(
            !window.isEmpty(),
            qPrintable(
                QStringLiteral("repetition %1: no ring\n%2").arg(repetition).arg(home.Logs())));
        QTest::qWait(qMax(KeyGuardMs, SettleMs));
        QCOMPARE(home.ReminderWindows(), QStringList{window});
        QCOMPARE(home.StartedPids(handle).size(), 1);
        QCOMPARE(home.SavedAlarms()[0].state, quint8(Off));

        const qint64 reminder = home.StartedPids(handle).first();
        QVERIFY(ProgramHome::Dismiss(reminder, window));
        QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(reminder, home.Tindrel()), ProgramHome::WaitMs);
        const AlarmTable saved = home.SavedAlarms();
        QCOMPARE(saved.Count(), 1);
        QCOMPARE(saved[0].state, quint8(Off));
        const auto names = home.Store().Names();
        QVERIFY2(names.Ok() && names.Value().empty(), "logs on standard error");
        QVERIFY(home.ReminderWindows().isEmpty());
    }

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    // The plain start registers every alarm before the daemon it started got to the missed one
    // (a loaded machine): here no daemon comes until the start is done. The missed alarm's
    // registration must not be moved to its next occurrence, or it never rings.
    void missedAlarmWaitsForALateDaemon() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        const QString later = home.Path(QStringLiteral("tindrel-scheduler"));
        QVERIFY(QFile::rename(home.DaemonPath(), later)); // none for the program to start
        AlarmTable alarms;
        Alarm alarm;
        alarm.state = Once;
        alarm.time = SystemClock::Instance().Now().AddSpan(0, 0, -1, 0);
        alarms.Append(alarm);
        QVERIFY(home.WriteAlarms(alarms, alarm.time));
        const quint32 handle = alarms[0].handle;

        // Its window listens only after the start registered every alarm.
        QVERIFY2(home.StartProgram(), "logs on standard error");
        const auto read = home.Store().Read(handle);
        QVERIFY2(read.Ok() && read.Value(), read.Message().c_str());
        QCOMPARE(FromWallTime(read.Value()->trigger.start), alarm.time);

        QVERIFY(QFile::rename(later, home.DaemonPath()));
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        QVERIFY2(!home.WaitForReminder(handle).isEmpty(), "logs on standard error");
        QCOMPARE(home.SavedAlarms()[0].state, quint8(Off));
    }

    void ringsOnceEveryTime() {
        for (int repetition = 1; repetition <= Repetitions; ++repetition) {
            RingOnce(repetition);
            if (QTest::currentTestFailed())
                return;
        }
    }
};

QTEST_GUILESS_MAIN(OverdueAtPlainStartTest)
#include "OverdueAtPlainStartTest.moc"
