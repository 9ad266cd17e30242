// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostileFiles.h"
#include "TestHome.h"

#include <QFile>
#include <QTest>
#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {
#ifdef __SANITIZE_ADDRESS__
constexpr int Slowdown = 4; // the sanitized debug build of the program runs several times slower
#else
constexpr int Slowdown = 1;
#endif
} // namespace

// The real program started as the scheduler starts it, for an alarm, with a costly input under
// one of the data file names: it ends within bounds, does not crash and leaves the input as it
// was. The bounds are failure bounds, far above what a sound run takes.
class HostileStartTest : public QObject {
    Q_OBJECT

    static constexpr int EndWithinMs = 5000 * Slowdown;
    static constexpr long PeakKiB = 512 * 1024;

    struct Run {
        bool ended = false;
        int status = 0;
        long peakKiB = 0;
    };

    // Starts `program` with `argument` and reaps it with its own resource use, not the test's.
    static Run RunReminder(const QString& program, const QString& argument,
                           const QProcessEnvironment& environment) {
        const QByteArray path = QFile::encodeName(program);
        const QByteArray arg = argument.toLocal8Bit();
        char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(arg.constData()),
                        nullptr};
        QList<QByteArray> entries;
        for (const QString& entry : environment.toStringList())
            entries.append(entry.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        Run run;
        if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, envp.data()) != 0)
            return run;
        rusage usage{};
        run.ended = QTest::qWaitFor([&] { return wait4(pid, &run.status, WNOHANG, &usage) == pid; },
                                    EndWithinMs);
        if (!run.ended) {
            kill(pid, SIGKILL);
            wait4(pid, &run.status, 0, &usage);
        }
        run.peakKiB = usage.ru_maxrss;
        return run;
    }

    // What the input is on disk: its bytes, or its type where it has none to read.
    static QByteArray Fingerprint(const QString& path) {
        struct stat info {};
        if (lstat(QFile::encodeName(path).constData(), &info) != 0)
            return "missing";
        if (!S_ISREG(info.st_mode))
            return "type " + QByteArray::number(info.st_mode & S_IFMT);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }

private slots:
    void reminderPathEndsWithinBounds_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fileName");
        for (const HostileFiles::Kind& kind : HostileFiles::Kinds()) {
            for (const char* fileName : {"alarms.xml", "settings.xml"})
                QTest::addRow("%s as %s", kind.name, fileName) << kind.name << fileName;
        }
    }
    void reminderPathEndsWithinBounds() {
        QFETCH(QString, kind);
        QFETCH(QString, fileName);
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        const QString input = home.AppFolder() + '/' + fileName;
        QVERIFY(HostileFiles::Write(kind, input));
        const QByteArray before = Fingerprint(input);
        QProcessEnvironment environment = home.Environment();
        // No daemon of the machine's own is started for this home.
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));

        const Run run = RunReminder(tindrel, QStringLiteral("7"), environment);
        QVERIFY2(run.ended,
                 qPrintable(QStringLiteral("still running after %1 ms").arg(EndWithinMs)));
        QVERIFY2(WIFEXITED(run.status),
                 qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(run.status))));
        QVERIFY2(run.peakKiB <= PeakKiB,
                 qPrintable(QStringLiteral("peak %1 KiB").arg(run.peakKiB)));
        QCOMPARE(Fingerprint(input), before);
    }
};

QTEST_GUILESS_MAIN(HostileStartTest)
#include "HostileStartTest.moc"
