// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramHome.h"
#include "XdoTool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int Lead = 4;   // seconds: room for a move inside it
constexpr int DueIn = 6;  // seconds from the test's start: prepared 2 s in
constexpr int Burst = 12; // alarms due in one second, more than the daemon prepares
constexpr int MaxPrepared = 8;
constexpr int QuietMs = 3000; // after a time that must not ring, how long nothing may show

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// The wall time `seconds` from now in UTC, the zone every process of these tests starts in.
DateTime UtcIn(qint64 seconds) {
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(seconds);
    return DateTime::FromFields(at.date().year(), at.date().month(), at.date().day(),
                                at.time().hour(), at.time().minute(), at.time().second());
}

qint64 InstantMs(const DateTime& wall) {
    const QDateTime at(QDate(wall.Year(), wall.Month(), wall.Day()),
                       QTime(wall.Hour(), wall.Minute(), wall.Second()), Qt::UTC);
    return at.toMSecsSinceEpoch();
}

WallTime Wall(const DateTime& t) {
    return {t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(), t.Second()};
}

bool ShowsReminder(qint64 pid) {
    return !XdoTool::WaitForWindow(pid, ProgramHome::ReminderTitle, 1).isEmpty();
}

bool Ended(qint64 pid, const ProgramHome& home) {
    return !ProgramHome::Runs(pid, home.Tindrel());
}

// When the first reminder window of the registration's programs showed (ms since the epoch),
// polled; 0 when none did in time.
qint64 FirstShown(const ProgramHome& home, quint32 handle, int timeoutMs) {
    qint64 shown = 0;
    const bool showed = QTest::qWaitFor(
        [&] {
            for (const qint64 pid : home.StartedPids(handle))
                if (ShowsReminder(pid))
                    shown = NowMs();
            return shown != 0;
        },
        timeoutMs);
    return showed ? shown : 0;
}

// How many of the registration's programs rang, once one was started and each shows its reminder
// or has ended; a program still waiting for a time to come counts as neither.
int Rings(const ProgramHome& home, quint32 handle, bool waitingLeft = false) {
    int rang = 0;
    const bool settled = QTest::qWaitFor(
        [&] {
            rang = 0;
            int waiting = 0;
            const QList<qint64> pids = home.StartedPids(handle);
            if (pids.isEmpty())
                return false;
            for (const qint64 pid : pids) {
                if (ShowsReminder(pid))
                    ++rang;
                else if (!Ended(pid, home))
                    ++waiting;
            }
            return waiting == (waitingLeft ? 1 : 0);
        },
        WaitMs);
    if (!settled)
        qWarning("registration %u: some of its programs neither rang nor ended", handle);
    return rang;
}

// Replaces the file that TZ names by a rename, as a package manager does.
bool SwapZone(const QString& zoneFile, const QString& zone) {
    const QString replacement = zoneFile + QStringLiteral(".new");
    return QFile::copy(QStringLiteral("/usr/share/zoneinfo/") + zone, replacement) &&
           ::rename(QFile::encodeName(replacement).constData(),
                    QFile::encodeName(zoneFile).constData()) == 0;
}
} // namespace

// A reminder the daemon starts a short lead before its time: loaded and waiting when the time
// comes, it rings at it; whatever happens during the lead (a change of the registration, a clock
// set, a zone change, its death) the occurrence rings exactly once, never before its time, and
// not at all once cancelled.
class PreparedRingTest : public QObject {
    Q_OBJECT

public:
    enum class During {
        Nothing,
        Cancel,
        MoveLater,
        MoveEarlier,
        SetClock,
        ZoneMovesEarlier,
        ZoneMovesLater,
        Kill,
        Stop,
        RestartDaemon,
    };
    Q_ENUM(During)

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void ringsOnceAtItsTime_data() {
        QTest::addColumn<During>("during");
        QTest::addColumn<int>("rings");
        QTest::addColumn<bool>("byPrepared"); // rung by the program prepared for it
        QTest::newRow("nothing") << During::Nothing << 1 << true;
        QTest::newRow("cancelled") << During::Cancel << 0 << false;
        QTest::newRow("moved later") << During::MoveLater << 1 << true;
        QTest::newRow("moved earlier, inside the lead") << During::MoveEarlier << 1 << true;
        QTest::newRow("clock set") << During::SetClock << 1 << true;
        QTest::newRow("zone change: now passed") << During::ZoneMovesEarlier << 1 << true;
        QTest::newRow("zone change: an hour later") << During::ZoneMovesLater << 0 << false;
        QTest::newRow("prepared program killed") << During::Kill << 1 << false;
        // Stopped until the daemon has started the program at the time: continued, it finds the
        // registration rung and ends.
        QTest::newRow("prepared program hung") << During::Stop << 1 << false;
        // The next daemon finds the waiting program by the registration's mark and leaves the
        // ring to it.
        QTest::newRow("daemon killed and started again") << During::RestartDaemon << 1 << true;
    }

    void ringsOnceAtItsTime() {
        QFETCH(During, during);
        QFETCH(int, rings);
        QFETCH(bool, byPrepared);
        if (during == During::SetClock && ::geteuid() != 0)
            QSKIP("setting the clock takes root (CAP_SYS_TIME); CI runs as root");
        ProgramHome home;
        const QString zoneFile = home.Path(QStringLiteral("zone/localtime"));
        QVERIFY(QDir().mkpath(home.Path(QStringLiteral("zone"))));
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/UTC"), zoneFile));
        home.SetVariable(QStringLiteral("TZ"), QLatin1Char(':') + zoneFile);
        home.SetVariable(QStringLiteral("TINDREL_TEST_PREPARE_LEAD"), QString::number(Lead));
        QVERIFY(home.StartRinging());
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("prepared");
        DateTime due = UtcIn(DueIn);
        alarm.time = due;
        const quint32 handle = home.Ring(alarm, due);
        QVERIFY(handle != 0);
        QVERIFY2(home.Daemon().WaitForLog(QStringLiteral("prepared registration %1 ").arg(handle)),
                 qPrintable(home.Logs()));
        const qint64 prepared = home.StartedPids(handle).value(0);
        QVERIFY(prepared != 0);

        switch (during) {
        case During::Nothing:
            QVERIFY2(
                home.DaemonList(QStringLiteral("C.UTF-8"))
                    .contains(QStringLiteral("waiting, prepared (pid %1 rings it at its time)\n")
                                  .arg(prepared)),
                qPrintable(home.DaemonList(QStringLiteral("C.UTF-8"))));
            break;
        case During::Cancel:
            QVERIFY(home.Store().Cancel(handle).Value());
            break;
        case During::MoveLater:
            due = due.AddSpan(0, 0, 0, 3);
            QVERIFY(home.Store()
                        .Update(handle,
                                {home.Tindrel().toStdString(), std::to_string(handle), Wall(due)})
                        .Ok());
            break;
        case During::MoveEarlier:
            due = UtcIn(2); // inside the lead, before the time it was prepared for
            QVERIFY(home.Store()
                        .Update(handle,
                                {home.Tindrel().toStdString(), std::to_string(handle), Wall(due)})
                        .Ok());
            break;
        case During::SetClock: {
            // Set to what it shows: every timer that a clock set cancels wakes, and nothing else
            // on the machine moves.
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            QCOMPARE(clock_settime(CLOCK_REALTIME, &now), 0);
            QVERIFY(home.Daemon().WaitForLog(QStringLiteral("clock set")));
            break;
        }
        case During::ZoneMovesEarlier:
            // An hour ahead of UTC: the wall time passed an hour ago, and rings now.
            QVERIFY(SwapZone(zoneFile, QStringLiteral("Etc/GMT-1")));
            due = UtcIn(0);
            break;
        case During::ZoneMovesLater:
            QVERIFY(SwapZone(zoneFile, QStringLiteral("Etc/GMT+1")));
            break;
        case During::Kill:
            QCOMPARE(::kill(pid_t(prepared), SIGKILL), 0);
            break;
        case During::Stop:
            QCOMPARE(::kill(pid_t(prepared), SIGSTOP), 0);
            break;
        case During::RestartDaemon:
            // The main window starts it again too: whichever comes first serves, in its log.
            home.Daemon().Kill();
            QVERIFY(home.StartDaemon());
            QTRY_VERIFY2_WITH_TIMEOUT(
                home.Logs().contains(QStringLiteral("is prepared by pid %1,").arg(prepared)),
                qPrintable(home.Logs()), WaitMs);
            break;
        }

        if (rings == 0) {
            QTest::qWait(int(qMax<qint64>(0, InstantMs(due) - NowMs())) + QuietMs);
            QCOMPARE(Rings(home, handle, during == During::ZoneMovesLater), 0);
            QVERIFY(home.SavedAlarm() && home.SavedAlarm()->state == Once);
            // Not a sign: the main window was not even brought forward.
            QVERIFY2(!home.Logs().contains(QStringLiteral("asked to come forward")),
                     qPrintable(home.Logs()));
            if (during == During::Cancel)
                QVERIFY2(home.Daemon().WaitForLog(
                             QStringLiteral("pid %1 (prepared for registration %2) exited with "
                                            "status 0")
                                 .arg(prepared)
                                 .arg(handle)),
                         qPrintable(home.Logs()));
            return;
        }
        const qint64 shown = FirstShown(home, handle, WaitMs);
        QVERIFY2(shown != 0, qPrintable(home.Logs()));
        if (during == During::Stop)
            QCOMPARE(::kill(pid_t(prepared), SIGCONT), 0);
        // A zone change rings what it made passed at once; anything else at its time, not before.
        if (during != During::ZoneMovesEarlier)
            QVERIFY2(shown >= InstantMs(due),
                     qPrintable(QStringLiteral("rang %1 ms early").arg(InstantMs(due) - shown)));
        else
            QVERIFY(shown < InstantMs(UtcIn(0)) + WaitMs);
        QCOMPARE(Rings(home, handle), 1);
        const QList<qint64> pids = home.StartedPids(handle);
        if (byPrepared)
            QVERIFY2(ShowsReminder(pids.last()), qPrintable(home.Logs()));
        else
            QVERIFY2(home.Daemon().Log().contains(
                         QStringLiteral("started registration %1 ").arg(handle)),
                     qPrintable(home.Logs()));
        if (during == During::Nothing || during == During::RestartDaemon)
            QCOMPARE(pids, QList<qint64>{prepared});
        QTRY_VERIFY_WITH_TIMEOUT(home.SavedAlarm() && home.SavedAlarm()->state == Off, WaitMs);
    }

    // More alarms due in one second than the daemon prepares: the first few ring prepared, the
    // rest start at their time, and each rings once.
    void burstOverTheBoundRingsEachOnce() {
        ProgramHome home;
        home.SetVariable(QStringLiteral("TZ"), QStringLiteral("UTC"));
        home.SetVariable(QStringLiteral("TINDREL_TEST_PREPARE_LEAD"), QString::number(Lead));
        QVERIFY(home.StartRinging());
        const DateTime due = UtcIn(DueIn);
        AlarmTable alarms;
        for (int i = 0; i < Burst; ++i) {
            Alarm alarm;
            alarm.state = Once;
            alarm.name = QStringLiteral("burst %1").arg(i);
            alarm.time = due;
            alarms.Append(alarm);
        }
        QVERIFY(home.WriteAlarms(alarms, due));
        QTest::qWait(int(qMax<qint64>(0, InstantMs(due) - NowMs())));

        for (int i = 0; i < Burst; ++i)
            QVERIFY2(
                Rings(home, alarms[i].handle) == 1,
                qPrintable(QStringLiteral("alarm %1 did not ring once\n").arg(i) + home.Logs()));
        const int preparedCount = home.Daemon().CountInLog(QStringLiteral("prepared registration"));
        QVERIFY2(preparedCount > 0 && preparedCount <= MaxPrepared, qPrintable(home.Logs()));
        QCOMPARE(home.Daemon().CountInLog(QStringLiteral("started registration")),
                 Burst - preparedCount);
        const AlarmTable saved = home.SavedAlarms();
        QCOMPARE(saved.Count(), Burst);
        for (int i = 0; i < saved.Count(); ++i)
            QCOMPARE(saved[i].state, quint8(Off));
    }
};

QTEST_GUILESS_MAIN(PreparedRingTest)
#include "PreparedRingTest.moc"
