// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"
#include "DaemonSandbox.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <unistd.h>

namespace {
// The clock of the daemon's timerfd, from /proc/<pid>/fdinfo; -1 when it has none.
int TimerClock(qint64 pid) {
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    // Links to anonymous inodes lead to no regular file or directory, so QDir lists them only with
    // the System filter.
    for (const QString& fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray path = QFile::encodeName(folder + '/' + fd);
        // readlink adds no terminating null; the zeroed buffer, with its last byte held back,
        // supplies it. A target cut at 63 bytes cannot equal the shorter timerfd name.
        if (::readlink(path.constData(), target, sizeof target - 1) < 0 ||
            QByteArray(target) != "anon_inode:[timerfd]")
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            return -1;
        // "clockid:" is 8 characters, so "clockid:\t8" leaves "\t8", trimmed to 8, which is
        // CLOCK_REALTIME_ALARM. The first timerfd with such a line decides the answer.
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("clockid:"))
                return line.mid(8).trimmed().toInt();
    }
    return -1;
}

// Runs the scheduler in the sandbox's environment. A failed start or a timeout is not reported
// here: the text then lacks the line the caller looks for.
QString List(const DaemonSandbox& sandbox) {
    QProcess list;
    list.setProcessEnvironment(sandbox.Environment());
    list.start(QStringLiteral(TINDREL_SCHEDULER_PATH), {QStringLiteral("--list")});
    list.waitForFinished(DaemonProcess::WaitMs);
    return QString::fromUtf8(list.readAllStandardOutput());
}
} // namespace

class DaemonWakeTest : public QObject {
    Q_OBJECT

private slots:
    void timerWakesWhereItMay_data();
    void timerWakesWhereItMay();
};

void DaemonWakeTest::timerWakesWhereItMay_data() {
    QTest::addColumn<bool>("capable");
    QTest::newRow("with CAP_WAKE_ALARM") << true;
    QTest::newRow("without it") << false;
}

void DaemonWakeTest::timerWakesWhereItMay() {
    QFETCH(bool, capable);
    const bool root = ::geteuid() == 0;
    if (capable && !root)
        QSKIP("the capability is there only for root here (or a daemon given it by setcap)");
    // Only root can drop a capability from the bounding set; anyone else lacks it already.
    const QStringList wrapper =
        capable || !root ? QStringList()
                         : QStringList{QStringLiteral("setpriv"), QStringLiteral("--inh-caps=-all"),
                                       QStringLiteral("--bounding-set=-wake_alarm")};
    // Declared before the daemon, so it is destroyed after it.
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog(), {},
                         wrapper);
    QVERIFY2(daemon.Start(), qPrintable(daemon.Log()));

    // CLOCK_REALTIME is 0, so a daemon with no timerfd, answered as -1, fails both rows.
    QCOMPARE(TimerClock(daemon.Pid()), capable ? CLOCK_REALTIME_ALARM : CLOCK_REALTIME);
    QCOMPARE(daemon.Log().contains(QStringLiteral("cannot wake the computer from sleep: ")),
             !capable);
    // The "no: " form is matched only up to its colon, as the text after it is not checked.
    const QString listed = List(sandbox);
    QVERIFY2(listed.contains(capable ? QStringLiteral("wakes the computer from sleep: yes\n")
                                     : QStringLiteral("wakes the computer from sleep: no: ")),
             qPrintable(listed));

    const RegistrationTrigger trigger = DaemonSandbox::RecorderAt("on time", 2);
    sandbox.CreateOrFail(trigger);
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    QCOMPARE(daemon.Stop(), 0);
    const qint64 due = trigger.start.NaiveSeconds();
    // The wait above returns from the test on failure, so record 0 exists here.
    const RecordedStart record = sandbox.Records()[0];
    // Never early, at most a second late: for due 100, 100 and 101 pass, 99 and 102 fail.
    QVERIFY2(record.seconds >= due && record.seconds <= due + 1,
             qPrintable(QStringLiteral("due %1, started %2").arg(due).arg(record.seconds)));
}

QTEST_GUILESS_MAIN(DaemonWakeTest)
#include "WakeTest.moc"
