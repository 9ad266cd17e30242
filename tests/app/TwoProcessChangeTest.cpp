// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "model/AlarmTable.h"
#include "model/SystemClock.h"
#include "platform/FileLock.h"
#include "registrations/RegistrationStore.h"
#include "storage/AlarmFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int Changes = 1000;
constexpr int Workers = 2;
constexpr int Others = 50; // alarms no worker touches
constexpr int WaitMs = 300000;
constexpr int SlowHolderMs = 6000; // longer than a change once waited for the lock
} // namespace

// Two processes change the same alarm file at once, each its own alarm, a thousand times, every
// change one transaction (lock, reload, apply, save): without the lock a change saved by one is
// overwritten by the other's save of the table it read before. Every change must be in the file
// at the end, and each alarm's registration in the store where its last change moved it.
class TwoProcessChangeTest : public QObject {
    Q_OBJECT

    static QProcess* StartWorker(QObject* parent, const QTemporaryDir& dir, int index,
                                 int changes) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        auto* worker = new QProcess(parent);
        worker->setProcessEnvironment(environment);
        worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker->start(QStringLiteral(TINDREL_TABLE_WORKER_PATH),
                      {dir.filePath(QStringLiteral("tindrel")), QString::number(index),
                       QString::number(changes)});
        return worker;
    }

private slots:
    void everyChangeOfBothSurvives() {
        QTemporaryDir dir;
        const QString stateFolder = dir.filePath(QStringLiteral("state"));
        const QString alarmsPath = dir.filePath(QStringLiteral("alarms.xml"));
        const DateTime base = SystemClock::Instance().Now().AddSpan(0, 1, 0, 0);
        AlarmTable alarms;
        for (int i = 0; i < Workers + Others; ++i) {
            Alarm alarm;
            alarm.name = QStringLiteral("alarm %1").arg(i);
            alarm.state = i < Workers ? Once : Off;
            alarm.text = QStringLiteral("0");
            alarm.time = base;
            alarms.Append(alarm);
        }
        XmlDocument document;
        QVERIFY(SaveAlarms(document, alarmsPath, alarms));

        QList<QProcess*> workers;
        for (int i = 0; i < Workers; ++i)
            workers << StartWorker(this, dir, i, Changes);
        for (QProcess* worker : workers) {
            QVERIFY(worker->waitForFinished(WaitMs));
            QCOMPARE(worker->exitStatus(), QProcess::NormalExit);
            QCOMPARE(worker->exitCode(), 0);
        }

        QVERIFY(LoadAlarms(document, alarmsPath, alarms, SystemClock::Instance()));
        QCOMPARE(alarms.Count(), Workers + Others);
        const DateTime moved = base.AddSpan(0, 0, Changes, 0);
        RegistrationStore store(
            (stateFolder + QStringLiteral("/tindrel/registrations")).toStdString());
        for (int i = 0; i < Workers; ++i) {
            QCOMPARE(alarms[i].text, QString::number(Changes));
            QCOMPARE(alarms[i].time.Time(), moved.Time());
            const auto read = store.Read(alarms[i].handle);
            QVERIFY2(read.Ok() && read.Value(), read.Message().c_str());
            QCOMPARE(FromWallTime(read.Value()->trigger.start).Time(), moved.Time());
        }
        for (int i = Workers; i < Workers + Others; ++i) {
            QCOMPARE(alarms[i].text, QStringLiteral("0"));
            QCOMPARE(alarms[i].name, QStringLiteral("alarm %1").arg(i));
        }
        QCOMPARE(store.Names().Value().size(), size_t(Workers));
    }

    // On a busy disk another process's fsyncs can hold the lock for seconds; a change waits for
    // it rather than fail (a reminder that failed here would not ring).
    void changeWaitsOutASlowHolder() {
        QTemporaryDir dir;
        const QString alarmsPath = dir.filePath(QStringLiteral("alarms.xml"));
        AlarmTable alarms;
        Alarm alarm;
        alarm.state = Off;
        alarm.text = QStringLiteral("0");
        alarms.Append(alarm);
        XmlDocument document;
        QVERIFY(SaveAlarms(document, alarmsPath, alarms));
        auto holder = std::make_unique<FileLock>(dir.filePath(QStringLiteral(".alarms.xml.lock")));
        QVERIFY(holder->Held());
        QProcess* worker = StartWorker(this, dir, 0, 1);
        QTest::qWait(SlowHolderMs);
        QCOMPARE(worker->state(), QProcess::Running); // still waiting
        holder.reset();
        QVERIFY(worker->waitForFinished(WaitMs));
        QCOMPARE(worker->exitCode(), 0);
        QVERIFY(LoadAlarms(document, alarmsPath, alarms, SystemClock::Instance()));
        QCOMPARE(alarms[0].text, QStringLiteral("1"));
    }
};

QTEST_GUILESS_MAIN(TwoProcessChangeTest)
#include "TwoProcessChangeTest.moc"
