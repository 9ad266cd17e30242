// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramHome.h"
#include "XdoTool.h"
#include "model/SystemClock.h"
#include "storage/AlarmFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QProcess>
#include <QTest>
#include <random>
#include <signal.h>
#include <thread>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int Overdue = 2;
constexpr int Spread = 8;         // due one after the other over the first seconds of the trials
constexpr int MaxKillUs = 150000; // each daemon lives up to this long
constexpr int TrialsSeconds = 6;  // killing goes on this long, past the last due time
} // namespace

// The daemon killed with SIGKILL at random moments while registrations fall due, the real
// program claiming what each daemon started: whatever a killed daemon had started is started
// again by the next, so every alarm rings, and the program's claim makes each ring once. The
// store-level trials with a recording program are the daemon's own tests; this one rings.
class KilledDaemonRingsTest : public QObject {
    Q_OBJECT

    // The home's programs that run now, by the handle on their command line. Read from /proc
    // rather than from the daemons' logs: a daemon killed between starting a program and logging
    // it leaves a program that no log names.
    static QMultiHash<quint32, qint64> RunningPrograms(const ProgramHome& home) {
        QMultiHash<quint32, qint64> programs;
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            const qint64 pid = entry.toLongLong();
            if (!ProgramHome::Runs(pid, home.Tindrel()))
                continue;
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (cmdline.open(QIODevice::ReadOnly))
                programs.insert(cmdline.readAll().split('\0').value(1).toUInt(), pid);
        }
        return programs;
    }

    // The programs that rang, by handle: once every program of the home shows a reminder window
    // (it rang) or has ended without one (a repeat that found its registration claimed).
    static QMultiHash<quint32, qint64> Rang(const ProgramHome& home) {
        QMultiHash<quint32, qint64> rang;
        const auto settled = [&] {
            rang.clear();
            const QMultiHash<quint32, qint64> running = RunningPrograms(home);
            for (auto it = running.begin(); it != running.end(); ++it) {
                if (XdoTool::WaitForWindow(it.value(), ProgramHome::ReminderTitle, 1).isEmpty())
                    return false;
                rang.insert(it.key(), it.value());
            }
            return true;
        };
        if (!QTest::qWaitFor(settled, WaitMs))
            qWarning("some started programs neither rang nor ended");
        return rang;
    }

    static void EndPrograms(const QMultiHash<quint32, qint64>& programs) {
        for (qint64 pid : programs)
            ::kill(pid_t(pid), SIGKILL);
    }

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void eachRingsExactlyOnce() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        const DateTime now = SystemClock::Instance().Now();
        AlarmTable alarms;
        QList<quint32> handles;
        for (int i = 0; i < Overdue + Spread; ++i) {
            AlarmTable one;
            Alarm alarm;
            alarm.state = Once;
            alarm.name = QStringLiteral("alarm %1").arg(i);
            alarm.time = i < Overdue ? now.AddSpan(0, 0, 0, -30) : now.AddSpan(0, 0, 0, 1 + i / 3);
            one.Append(alarm);
            QVERIFY(home.WriteAlarms(one, alarm.time));
            alarms.Append(one[0]);
            handles << one[0].handle;
        }
        // Each was registered at its own time alone; now the file holds them all.
        XmlDocument document;
        QVERIFY(SaveAlarms(document, home.AlarmsPath(), alarms));

        const unsigned seed = std::random_device()();
        qInfo("seed %u", seed);
        std::mt19937 random(seed);
        const QString log = home.Path(QStringLiteral("scheduler.log"));
        int trials = 0;
        for (const QDeadlineTimer trialsEnd(TrialsSeconds * 1000); !trialsEnd.hasExpired();
             ++trials) {
            QProcess daemon;
            daemon.setProcessEnvironment(home.Environment());
            daemon.setStandardInputFile(QProcess::nullDevice());
            daemon.setStandardOutputFile(log, QIODevice::Append);
            daemon.setStandardErrorFile(log, QIODevice::Append);
            daemon.start(home.DaemonPath(), {});
            QVERIFY(daemon.waitForStarted(WaitMs));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % MaxKillUs));
            daemon.kill();
            QVERIFY(daemon.waitForFinished(WaitMs));
        }
        qInfo("%d daemons killed", trials);
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        QTRY_VERIFY_WITH_TIMEOUT(home.Store().Names().Value().empty(), WaitMs);

        const QMultiHash<quint32, qint64> rang = Rang(home);
        qInfo("%lld programs rang for %lld alarms; %lld starts lost to a kill were made again",
              qlonglong(rang.size()), qlonglong(handles.size()),
              qlonglong(home.Logs().count(QStringLiteral("never claimed by its program"))));
        for (int i = 0; i < handles.size(); ++i) {
            const int rings = int(rang.count(handles[i]));
            if (rings != 1)
                EndPrograms(RunningPrograms(home));
            QVERIFY2(rings == 1,
                     qPrintable(QStringLiteral("alarm %1 rang %2 times").arg(i).arg(rings)));
        }
        EndPrograms(RunningPrograms(home));
        const AlarmTable saved = home.SavedAlarms();
        QCOMPARE(saved.Count(), handles.size());
        for (int i = 0; i < saved.Count(); ++i)
            QCOMPARE(saved[i].state, quint8(Off));
    }

    // Two programs started for one started registration at once (a daemon killed after it
    // started the first, say): the one that claims it rings, the other ends without a ring.
    void twoStartsOfOneRegistrationRingOnce() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, -1);
        AlarmTable alarms;
        Alarm alarm;
        alarm.state = Once;
        alarm.time = due;
        alarms.Append(alarm);
        QVERIFY(home.WriteAlarms(alarms, due));
        const quint32 handle = alarms[0].handle;
        const auto marked = home.Store().MarkStarted(handle, QDateTime::currentSecsSinceEpoch(),
                                                     [](const Registration&) { return true; });
        QVERIFY2(marked.Ok() && marked.Value().outcome == RegistrationStore::MarkOutcome::Started,
                 marked.Message().c_str());

        QProcessEnvironment environment = home.Environment();
        environment.insert(QStringLiteral("TINDREL_REGISTRATION"), QString::number(handle));
        QProcess first, second;
        for (QProcess* program : {&first, &second}) {
            program->setProcessEnvironment(environment);
            program->start(home.Tindrel(), {QString::number(handle)});
        }
        QVERIFY(first.waitForStarted(WaitMs) && second.waitForStarted(WaitMs));
        const auto ringOrEnd = [&](QProcess& program) {
            return program.state() == QProcess::NotRunning ||
                   !XdoTool::WaitForWindow(program.processId(), ProgramHome::ReminderTitle, 1)
                        .isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(ringOrEnd(first) && ringOrEnd(second), WaitMs);
        const bool firstRang = first.state() != QProcess::NotRunning;
        QProcess& repeat = firstRang ? second : first;
        QCOMPARE(repeat.state(), QProcess::NotRunning);
        QCOMPARE(repeat.exitCode(), 0);
        QVERIFY((firstRang ? first : second).state() != QProcess::NotRunning);
        QCOMPARE(home.SavedAlarms()[0].state, quint8(Off));
        QVERIFY(home.Store().Names().Value().empty());
        for (QProcess* program : {&first, &second}) {
            program->kill();
            program->waitForFinished(WaitMs);
        }
    }
};

QTEST_GUILESS_MAIN(KilledDaemonRingsTest)
#include "KilledDaemonRingsTest.moc"
