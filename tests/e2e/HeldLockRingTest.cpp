// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotificationCalls.h"
#include "ProgramHome.h"
#include "XdoTool.h"
#include "model/SystemClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int DueIn = 6;      // seconds: a lead of 4 prepares it 2 s in
constexpr int Lead = 4;       // seconds
constexpr int HeldMs = 25000; // across the due second, past the daemon's takeover and the bound
constexpr int LockBoundMs = 20000; // how long a process waits for the alarm file's lock
// Longer than the daemon waits before it starts again a ring whose reminder ended unanswered.
constexpr int RestartMs = 8000;

const QString ChoiceKept = QStringLiteral("Ваш выбор записан и будет сохранён");

QString Summary(const QString& name) {
    return QStringLiteral("string \"%1\"").arg(name);
}

// Another process's hold on the alarm file's lock, as long as it lives.
class HeldLock {
public:
    explicit HeldLock(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool Take() { return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0; }
    void Release() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

private:
    int fd;
};

// Each program started for the registration that shows its reminder now.
QList<qint64> Ringing(const ProgramHome& home, quint32 handle) {
    QList<qint64> ringing;
    for (const qint64 pid : home.StartedPids(handle))
        if (!XdoTool::WaitForWindow(pid, ProgramHome::ReminderTitle, 1).isEmpty())
            ringing << pid;
    return ringing;
}
} // namespace

// Another process holds the alarm file's lock for 25 s across a Once alarm's due second, longer
// than a reminder waits for it and than the daemon waits before it takes a prepared ring over.
// Who rings is settled in the store first, so exactly one reminder shows, whether it was made
// ready before its time or started at it; once dismissed nothing rings again, and the alarm ends
// Off in the file: saved by the reminder once the lock comes, or, when its save gave up too, by
// the main window from the choice kept in the ring's record.
class HeldLockRingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void oneReminderWhileTheLockIsHeld_data() {
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<bool>("dismissedWhileHeld"); // until the choice's save gives up
        QTest::newRow("prepared") << true << false;
        QTest::newRow("prepared, dismissed while held") << true << true;
        QTest::newRow("at its time") << false << false;
        QTest::newRow("at its time, dismissed while held") << false << true;
    }

    void oneReminderWhileTheLockIsHeld() {
        QFETCH(bool, prepared);
        QFETCH(bool, dismissedWhileHeld);
        ProgramHome home;
        if (prepared)
            home.SetVariable(QStringLiteral("TINDREL_TEST_PREPARE_LEAD"), QString::number(Lead));
        QVERIFY2(home.StartRinging(), qPrintable(home.Logs()));
        NotificationCalls notifications;
        QVERIFY(notifications.Start());
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("Замок %1").arg(QTest::currentDataTag());
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, DueIn);
        alarm.time = due;
        const quint32 handle = home.Ring(alarm, due);
        QVERIFY(handle != 0);
        HeldLock lock(home.AppFolder() + QStringLiteral("/.alarms.xml.lock"));
        QVERIFY(lock.Take());
        QElapsedTimer held;
        held.start();

        // Late by the bound, as the reminder gave up on the lock, but one.
        QTRY_VERIFY2_WITH_TIMEOUT(!Ringing(home, handle).isEmpty(), qPrintable(home.Logs()),
                                  DueIn * 1000 + LockBoundMs + WaitMs);
        const qint64 ringer = Ringing(home, handle).first();
        const QString window = XdoTool::WaitForWindow(ringer, ProgramHome::ReminderTitle, 1);
        if (!dismissedWhileHeld) {
            QTest::qWait(int(qMax<qint64>(0, HeldMs - held.elapsed())));
            lock.Release();
        }
        QVERIFY(ProgramHome::Dismiss(ringer, window));
        if (dismissedWhileHeld) {
            // The choice waits in the ring's record, for whoever gets the lock.
            QTRY_VERIFY2_WITH_TIMEOUT(
                [&] {
                    const auto ring = home.Store().ReadRing(handle);
                    return ring.Ok() && ring.Value() && ring.Value()->choice;
                }(),
                qPrintable(home.Logs()), LockBoundMs + WaitMs);
            QCOMPARE(home.SavedAlarm()->state, quint8(Once));
            lock.Release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(home.SavedAlarm()->state, quint8(Off), WaitMs);

        QTest::qWait(RestartMs);
        QVERIFY(home.ReminderWindows().isEmpty());
        QVERIFY2(Ringing(home, handle).isEmpty(), qPrintable(home.Logs()));
        // One ring's notification; a choice that waited is told in one more.
        const QStringList shown = notifications.Of(QStringLiteral("Notify"), Summary(alarm.name));
        const QStringList told = notifications.Of(QStringLiteral("Notify"), ChoiceKept);
        QCOMPARE(told.size(), dismissedWhileHeld ? 1 : 0);
        QCOMPARE(shown.size() - told.size(), 1);
        // Every program the daemon started for it ended, and only the one rang: the others
        // found the occurrence claimed and ended without a sign.
        for (const qint64 pid : home.StartedPids(handle))
            QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(pid, home.Tindrel()), WaitMs);
        QCOMPARE(home.SavedAlarm()->state, quint8(Off));
        QVERIFY2(!home.DaemonList(QStringLiteral("C.UTF-8")).contains(QString::number(handle)),
                 qPrintable(home.DaemonList(QStringLiteral("C.UTF-8"))));
    }
};

QTEST_MAIN(HeldLockRingTest)
#include "HeldLockRingTest.moc"
