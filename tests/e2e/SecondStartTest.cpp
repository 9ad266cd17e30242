// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestHome.h"

#include <QDir>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>

// A second plain start only raises the running main window: it reads and writes nothing.
class SecondStartTest : public QObject {
    Q_OBJECT

    static bool IsFifo(const QString& path) {
        // The type is asked of the file system rather than inferred from the name; a path that
        // cannot be examined counts as no pipe.
        struct stat info {};
        return stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

    // A reader of either data file would block on the pipe and never end.
    static void TrapTheDataFiles(const QString& folder) {
        for (const char* name : {"alarms.xml", "settings.xml"}) {
            const QString path = folder + '/' + name;
            // mkfifo refuses a name already taken, so the regular file must go first; one that was
            // never written needs no removal.
            QFile::remove(path);
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
    }

private slots:
    void secondPlainStartRaisesTheFirstAndEnds() {
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        QProcess first;
        first.setProcessEnvironment(home.Environment());
        first.start(tindrel, {});
        QVERIFY(first.waitForStarted());
        // This entry is the sign that the first start is up; pipes laid any earlier could block
        // the first start itself.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.RuntimeFolder() + "/tindrel/main"), 30000);

        TrapTheDataFiles(home.AppFolder());
        // Without QDir::System the listing would leave the pipes out.
        const QStringList before =
            QDir(home.AppFolder()).entryList(QDir::AllEntries | QDir::System);
        QProcess second;
        second.setProcessEnvironment(home.Environment());
        second.start(tindrel, {});
        const bool ended = second.waitForFinished(30000);
        // A hung process is killed before the check below, which leaves the function on failure.
        if (!ended)
            second.kill();
        QVERIFY2(ended, "the second start did not end; did it read a data file?");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        // Each poll drains the stream, so the pieces are gathered: a message split over two reads
        // is still found.
        QByteArray log;
        QTRY_VERIFY_WITH_TIMEOUT(
            (log += first.readAllStandardError()).contains("come to the front"), 10000);
        QCOMPARE(QDir(home.AppFolder()).entryList(QDir::AllEntries | QDir::System), before);
        // A file saved over the pipe by renaming would keep the listing equal, so the type is
        // checked too.
        QVERIFY(IsFifo(home.AppFolder() + "/alarms.xml"));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(SecondStartTest)
#include "SecondStartTest.moc"
