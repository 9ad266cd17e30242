// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDaemonWatch.h"
#include "InProcessMainWindow.h"
#include "NamedAlarm.h"
#include "NotificationCalls.h"
#include "ProgramHome.h"
#include "ToolOutput.h"
#include "XdoTool.h"
#include "app/CAlarmApp.h"
#include "model/SystemClock.h"

#include <QApplication>
#include <QFile>
#include <QTest>
#include <atomic>
#include <csignal>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int KeyGuardMs = 1600;    // a reminder may ignore keys for a moment after it shows
constexpr int LeadSeconds = 5;      // room to write 50 alarms and fill the disk first
constexpr int RestartWaitMs = 7000; // past the scheduler's 5 s before it rings a ring again
const QString SaveFailed =
    QStringLiteral("Не удалось сохранить изменения на диск: на диске нет места");
const QString ChoiceKept = QStringLiteral("Ваш выбор записан и будет сохранён");
const QString Notify = QStringLiteral("Notify");

// A tmpfs on a folder of the test's home, mounted before the home is filled, made full on
// demand: shrunk to what it holds and a little more, then filled to the last byte.
class FullFolder {
public:
    explicit FullFolder(const QString& path) : path(QFile::encodeName(path)) {
        mounted =
            ::mount("tindrel-test", this->path.constData(), "tmpfs", 0, "size=1g,mode=0700") == 0;
    }
    ~FullFolder() {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted; }

    bool Fill() const {
        struct statvfs status {};
        if (::statvfs(path.constData(), &status) != 0)
            return false;
        const qint64 used = qint64(status.f_blocks - status.f_bfree) * qint64(status.f_frsize);
        const QByteArray size = "size=" + QByteArray::number((used >> 10) + 256) + "k";
        if (::mount("tindrel-test", path.constData(), "tmpfs", MS_REMOUNT, size.constData()) != 0)
            return false;
        QFile filler(Filler());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
        return true;
    }
    bool Free() const { return QFile::remove(Filler()); }

private:
    QString Filler() const { return QFile::decodeName(path) + QStringLiteral("/filler"); }

    QByteArray path;
    bool mounted = false;
};

bool NoneRuns(const ProgramHome& home) {
    for (qint64 pid : home.AllStartedPids()) {
        if (ProgramHome::Runs(pid, home.Tindrel()))
            return false;
    }
    return true;
}

// The reminders' windows, dismissed from another thread while this one serves the events of the
// main window that may run in it.
bool DismissAll(ProgramHome& home, const AlarmTable& alarms) {
    QStringList windows;
    for (int i = 0; i < alarms.Count(); ++i)
        windows << home.WaitForReminder(alarms[i].handle);
    if (windows.contains(QString()))
        return false;
    QTest::qWait(KeyGuardMs);
    std::atomic<bool> done{false};
    bool typed = true;
    std::thread typist([&] {
        for (int i = 0; i < alarms.Count(); ++i)
            typed = ProgramHome::Dismiss(home.StartedPids(alarms[i].handle).first(), windows[i]) &&
                    typed;
        done = true;
    });
    const bool finished =
        QTest::qWaitFor([&] { return done.load(); }, int(alarms.Count()) * WaitMs);
    typist.join();
    return finished && typed;
}

bool EachStartedOnce(const ProgramHome& home, const AlarmTable& alarms) {
    for (int i = 0; i < alarms.Count(); ++i) {
        if (home.StartedPids(alarms[i].handle).size() != 1)
            return false;
    }
    return true;
}

int KeptChoices(RegistrationStore& store, const AlarmTable& alarms) {
    int kept = 0;
    for (int i = 0; i < alarms.Count(); ++i) {
        const auto ring = store.ReadRing(alarms[i].handle);
        kept += ring.Ok() && ring.Value() && ring.Value()->choice && !ring.Value()->choice->snooze;
    }
    return kept;
}

bool AllOff(const AlarmTable& saved, int count) {
    for (int i = 0; i < count; ++i) {
        if (saved[i].state != Off)
            return false;
    }
    return saved.Count() == count;
}

} // namespace

// Rings while a disk is full, with the real daemon and program on the X display: the data folder
// (the alarm file cannot be saved) or the state folder (the scheduler's store cannot be written).
// The user is told; every dismissal survives in the ring's record and is applied once space is
// back; nothing rings again after its dismissal; a registration that failed is made then.
class FullDiskRingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        if (::geteuid() != 0)
            QSKIP("mounting a tmpfs for a full disk needs root (CI runs as root)");
    }

    // The notifications that told of the failed saves stay until closed; the next test's count
    // starts from none of them.
    void cleanup() { ToolOutput(QStringLiteral("dunstctl"), {QStringLiteral("close-all")}); }

    // No main window: a plain start, once there is room, applies the dismissal.
    void dataDiskFullDuringARing() {
        ProgramHome home;
        const FullFolder disk(home.AppFolder());
        QVERIFY(disk.Mounted());
        QVERIFY(home.Prepare());
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
        AlarmTable alarms;
        alarms.Append(NamedAlarm(QStringLiteral("full disk"), Once, due));
        QVERIFY(home.WriteAlarms(alarms, due));
        NotificationCalls notifications;
        QVERIFY(notifications.Start());
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        QVERIFY(disk.Fill());

        QVERIFY2(DismissAll(home, alarms), "logs on standard error");
        // Told as it rang (the Off was not saved), and after the choice.
        QTRY_COMPARE_WITH_TIMEOUT(int(notifications.Of(Notify, ChoiceKept).size()), 1, WaitMs);
        QCOMPARE(int(notifications.Of(Notify, SaveFailed).size()), 2);
        QCOMPARE(KeptChoices(home.Store(), alarms), 1);
        QVERIFY2(home.DaemonList(QStringLiteral("C.UTF-8"))
                     .contains(QStringLiteral("choice waiting to be saved: dismissed")),
                 qPrintable(home.DaemonList(QStringLiteral("C.UTF-8"))));
        QCOMPARE(home.SavedAlarms()[0].state, quint8(Once)); // the file could not take it
        // A daemon that starts anew (after a crash, at a login) does not ring it either.
        home.Daemon().Kill();
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        QTest::qWait(RestartWaitMs);
        QVERIFY2(EachStartedOnce(home, alarms), "logs on standard error");
        QVERIFY(!home.Store().Read(alarms[0].handle).Value());

        // The reminder went on as the main window, there being none; it ends, as at a logout.
        for (qint64 pid : home.AllStartedPids())
            ::kill(pid_t(pid), SIGTERM);
        QTRY_VERIFY2_WITH_TIMEOUT(NoneRuns(home), "logs on standard error", WaitMs);
        QVERIFY(disk.Free());
        QVERIFY2(home.StartProgram(), "logs on standard error");
        QTRY_VERIFY2_WITH_TIMEOUT(AllOff(home.SavedAlarms(), 1), "logs on standard error", WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!home.Store().ReadRing(alarms[0].handle).Value(), WaitMs);
        QVERIFY(home.Store().Names().Value().empty());
        QVERIFY2(EachStartedOnce(home, alarms), "logs on standard error");
    }

    // 50 due in one second, the main window open in this process: it applies every dismissal
    // on its own once the disk has room again.
    void fiftyRingsOnFullDataDisk() {
        constexpr int Count = 50;
        ProgramHome home;
        const FullFolder disk(home.AppFolder());
        QVERIFY(disk.Mounted());
        QVERIFY(home.Prepare());
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds + 3);
        AlarmTable alarms;
        for (int i = 0; i < Count; ++i)
            alarms.Append(NamedAlarm(QStringLiteral("alarm %1").arg(i), Once, due));
        QVERIFY(home.WriteAlarms(alarms, due));
        NotificationCalls notifications;
        QVERIFY(notifications.Start());
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        FakeDaemonWatch watch;
        InProcessMainWindow window(home.Tindrel(), home.StoreFolder(), watch,
                                   home.RuntimeFolder() + QStringLiteral("/tindrel/"));
        QVERIFY(window.app.PrepareStart());
        QVERIFY(window.app.OpenMainWindow());
        QVERIFY(disk.Fill());

        QVERIFY2(DismissAll(home, alarms), "logs on standard error");
        QTRY_VERIFY2_WITH_TIMEOUT(NoneRuns(home), "logs on standard error", WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(int(notifications.Of(Notify, ChoiceKept).size()), Count, WaitMs);
        QCOMPARE(KeptChoices(home.Store(), alarms), Count);
        QTest::qWait(RestartWaitMs);
        QVERIFY2(EachStartedOnce(home, alarms), "logs on standard error");

        QVERIFY(disk.Free());
        QTRY_VERIFY2_WITH_TIMEOUT(AllOff(home.SavedAlarms(), Count), "logs on standard error",
                                  CAlarmApp::RetryMs + WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(KeptChoices(home.Store(), alarms), 0, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(home.Store().Names().Value().empty(), WaitMs);
        for (int i = 0; i < Count; ++i)
            QVERIFY(!home.Store().ReadRing(alarms[i].handle).Value());
        QTest::qWait(RestartWaitMs);
        QVERIFY2(EachStartedOnce(home, alarms), "logs on standard error");
    }

    // The store full as an Always alarm rings: its next registration fails, the window marks
    // it, and registers it once the store has room again; today's ring is not rung twice.
    void stateDiskFullDuringARing() {
        ProgramHome home;
        const FullFolder disk(home.Path(QStringLiteral("state")));
        QVERIFY(disk.Mounted());
        QVERIFY(home.Prepare());
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
        AlarmTable alarms;
        alarms.Append(NamedAlarm(QStringLiteral("every day"), Always, due));
        QVERIFY(home.WriteAlarms(alarms, due));
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        FakeDaemonWatch watch;
        InProcessMainWindow window(home.Tindrel(), home.StoreFolder(), watch,
                                   home.RuntimeFolder() + QStringLiteral("/tindrel/"));
        QVERIFY(window.app.PrepareStart());
        QVERIFY(window.app.OpenMainWindow());
        QVERIFY(disk.Fill());

        QVERIFY2(DismissAll(home, alarms), "logs on standard error");
        QTRY_VERIFY2_WITH_TIMEOUT(NoneRuns(home), "logs on standard error", WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            window.app.Book().ProblemMessages().join('\n').contains(QStringLiteral("«every day»")),
            WaitMs);

        QVERIFY(disk.Free());
        const auto registered = [&] {
            const AlarmTable saved = home.SavedAlarms();
            const auto read = home.Store().Read(saved[0].handle);
            return saved[0].state == Always && read.Ok() && read.Value() &&
                   read.Value()->trigger.start.day == due.AddSpan(1, 0, 0, 0).Day();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(registered(), "logs on standard error",
                                  CAlarmApp::RetryMs + WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window.app.Book().ProblemMessages().isEmpty(), WaitMs);
        QVERIFY2(EachStartedOnce(home, alarms), "logs on standard error");
    }
};

QTEST_MAIN(FullDiskRingsTest)
#include "FullDiskRingsTest.moc"
