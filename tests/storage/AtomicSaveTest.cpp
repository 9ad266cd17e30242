// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "storage/AlarmFile.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// A save replaces the file whole or not at all, whatever stops it.
class AtomicSaveTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    const PinnedClock clock;

    // The environment variable must name the folder that holds the helper program; otherwise the
    // process does not start and the first round fails.
    static QString SaveLoop() {
        return qEnvironmentVariable("TINDREL_BIN_DIR") + QStringLiteral("/tindrel_test_save_loop");
    }

    // Loads the file and answers which of the save loop's two tables it holds.
    QString Holds(const QString& path) {
        XmlDocument document;
        AlarmTable alarms;
        if (!LoadAlarms(document, path, alarms, clock))
            return QStringLiteral("unreadable");
        const int count = alarms.Count();
        // The two tables differ in length and in the name checked. For the longer one the last
        // alarm, index 39, is looked at, so its end must have been read too.
        if (count == 3 && alarms[0].name == QLatin1String("a"))
            return QStringLiteral("a");
        if (count == 40 && alarms[39].name == QLatin1String("b"))
            return QStringLiteral("b");
        // Any other count goes into the failure message, for example "17 alarms".
        return QStringLiteral("%1 alarms").arg(count);
    }

private slots:
    void killedAtRandomMomentsLeavesAWholeFile() {
        const QString path = dir.filePath(QStringLiteral("alarms.xml"));
        for (int round = 0; round < 200; ++round) {
            QProcess saver;
            saver.start(SaveLoop(), {path});
            QVERIFY2(saver.waitForStarted(), qPrintable(saver.errorString()));
            // The kill must not come before the helper is running and has given its first output.
            QVERIFY(saver.waitForReadyRead(30000));
            if (round == 0) // from here on there is a file to keep whole
                QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 30000);
            // Waits 0 to 19 ms, so that over 200 rounds the kill falls at many different points of
            // a save.
            QTest::qWait(int(QRandomGenerator::global()->bounded(0, 20)));
            // The kill cannot be caught, so the helper gets no chance to clean up. Waiting for its
            // end makes sure nothing is still writing when the file is read.
            saver.kill();
            saver.waitForFinished();
            const QString held = Holds(path);
            QVERIFY2(held == QLatin1String("a") || held == QLatin1String("b"),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(held)));
        }
    }

    void aSaveThatCannotBeWrittenFailsAndKeepsTheOldFile() {
        const QString path = dir.filePath(QStringLiteral("full.xml"));
        XmlDocument document;
        AlarmTable old;
        // Three alarms with the first named "a" are what Holds reports as "a".
        old.Append(Alarm(clock));
        old[0].name = QStringLiteral("a");
        old.Append(old[0]);
        old.Append(old[0]);
        QVERIFY(SaveAlarms(document, path, old));

        QProcess saver;
        saver.start(SaveLoop(),
                    {QStringLiteral("--file-size-limit"), QStringLiteral("4096"), path});
        QVERIFY(saver.waitForFinished());
        QCOMPARE(saver.exitCode(), 0); // the save said it failed
        QCOMPARE(Holds(path), QStringLiteral("a"));
    }
};

QTEST_GUILESS_MAIN(AtomicSaveTest)
#include "AtomicSaveTest.moc"
