// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "InProcessMainWindow.h"
#include "NamedAlarm.h"
#include "ProgramHome.h"
#include "XdoTool.h"
#include "app/CAlarmApp.h"
#include "model/SystemClock.h"
#include "platform/InstanceChannel.h"
#include "platform/StoreRegistrations.h"
#include "ui/CAlarmListCtrl.h"
#include "ui/CMainFrame.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <random>
#include <thread>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int KeyGuardMs = 1600; // a reminder may ignore keys for a moment after it shows
constexpr int LeadSeconds = 4;   // room to write 50 alarms and start a main window first

QList<int> Shuffled(int count, std::mt19937& random) {
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order << i;
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

// Every registration names a switched-on alarm of the file, and every switched-on alarm has
// exactly one: its own handle's.
void CheckRegistrations(const AlarmTable& alarms, const RegistrationStore& store) {
    const auto names = store.Names();
    QVERIFY2(names.Ok(), names.Message().c_str());
    QStringList expected, found;
    for (int i = 0; i < alarms.Count(); ++i) {
        if (alarms[i].state != Off)
            expected << QString::number(alarms[i].handle);
    }
    for (const std::string& name : names.Value())
        found << QString::fromStdString(name);
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
}

// Answers the next alarm editor with a new name and OK.
void RenameInEditor(const QString& name) {
    QTimer::singleShot(10, [name] {
        QWidget* editor = QApplication::activeModalWidget();
        if (!editor)
            return RenameInEditor(name);
        editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(name);
        editor->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
}
} // namespace

// Many alarms fall due in the same second, each rung by its own reminder process of the real
// program, started by the real daemon, on the X display; each reminder changes only its own
// alarm, under the alarm file's lock, so none of their changes, nor the user's in the main
// window, is lost, and nothing is left registered that should not ring.
class SameSecondRingsTest : public QObject {
    Q_OBJECT

    std::mt19937 random;

    // The reminder windows of the alarms, in table order, once all show.
    static QStringList WaitForReminders(ProgramHome& home, const AlarmTable& alarms, int count) {
        QStringList windows;
        for (int i = 0; i < count; ++i) {
            windows << home.WaitForReminder(alarms[i].handle);
            if (windows.last().isEmpty())
                qWarning("no reminder for alarm %d; the logs follow on standard error", i);
        }
        return windows;
    }

    // Signals or keys for each reminder in the order given. The keys are typed from another
    // thread while this one serves its events, as a main window in this process must: reminders
    // that find it busy too long take it for gone.
    static void Dismiss(ProgramHome& home, const AlarmTable& alarms, const QStringList& windows,
                        const QList<int>& order, bool bySignal) {
        if (bySignal) {
            for (int i : order)
                QCOMPARE(::kill(pid_t(home.StartedPids(alarms[i].handle).first()), SIGTERM), 0);
            return;
        }
        if (order.isEmpty())
            return;
        std::atomic<bool> done{false};
        bool typed = true;
        std::thread typist([&] {
            for (int i : order)
                typed =
                    ProgramHome::Dismiss(home.StartedPids(alarms[i].handle).first(), windows[i]) &&
                    typed;
            done = true;
        });
        const bool finished = QTest::qWaitFor([&] { return done.load(); }, order.size() * WaitMs);
        typist.join();
        QVERIFY(finished && typed);
    }

    // A reminder ended with nothing chosen leaves its occurrence to ring again: each rings once
    // more, in a reminder of its own, which is dismissed in its dialog.
    static void DismissSecondRings(ProgramHome& home, const AlarmTable& alarms, int count) {
        QList<qint64> again;
        QStringList windows;
        for (int i = 0; i < count; ++i) {
            const quint32 handle = alarms[i].handle;
            QVERIFY2(WaitUntil([&] { return home.StartedPids(handle).size() >= 2; }, WaitMs),
                     "logs on standard error");
            again << home.StartedPids(handle).at(1);
            windows << XdoTool::WaitForWindow(again.last(), ProgramHome::ReminderTitle, WaitMs);
            QVERIFY2(!windows.last().isEmpty(), "logs on standard error");
        }
        QTest::qWait(KeyGuardMs);
        for (int i = 0; i < count; ++i)
            QVERIFY(ProgramHome::Dismiss(again[i], windows[i]));
    }

    static bool AllOff(const AlarmTable& saved, int count) {
        if (saved.Count() < count)
            return false;
        for (int i = 0; i < count; ++i) {
            if (saved[i].state != Off)
                return false;
        }
        return true;
    }

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        const unsigned seed = std::random_device()();
        qInfo("seed %u", seed);
        random.seed(seed);
    }

    void everyAlarmEndsOff_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("bySignal");
        for (int count : {2, 6, 50}) {
            QTest::addRow("%d dismissed in their dialogs", count) << count << false;
            // Each rings once more, dismissed in its dialog: the 50 row would spend minutes
            // finding and answering 50 more windows one by one.
            if (count <= 6)
                QTest::addRow("%d ended by SIGTERM while ringing, then dismissed", count)
                    << count << true;
        }
    }

    // No main window: the first reminder dismissed becomes the main instance, the others tell it.
    void everyAlarmEndsOff() {
        QFETCH(int, count);
        QFETCH(bool, bySignal);
        ProgramHome home;
        QVERIFY(home.Prepare());
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        const DateTime start = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
        AlarmTable alarms;
        for (int i = 0; i < count; ++i)
            alarms.Append(NamedAlarm(QStringLiteral("alarm %1").arg(i), Once, start));
        QVERIFY(home.WriteAlarms(alarms, start));

        const QStringList windows = WaitForReminders(home, alarms, count);
        QVERIFY(!windows.contains(QString()));
        QTest::qWait(KeyGuardMs);
        Dismiss(home, alarms, windows, Shuffled(count, random), bySignal);
        if (bySignal)
            DismissSecondRings(home, alarms, count);

        QTRY_VERIFY2_WITH_TIMEOUT(AllOff(home.SavedAlarms(), count), "logs on standard error",
                                  WaitMs);
        // What the last reminders do after their dialogs may still register something.
        const auto settled = [&] {
            int running = 0;
            for (qint64 pid : home.AllStartedPids())
                running += ProgramHome::Runs(pid, home.Tindrel());
            return running <= 1;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(settled(), "logs on standard error", WaitMs);
        const AlarmTable saved = home.SavedAlarms();
        QCOMPARE(saved.Count(), count);
        QVERIFY(AllOff(saved, count));
        CheckRegistrations(saved, home.Store());
        // Each started once; one ended with nothing chosen rang once more.
        QCOMPARE(home.AllStartedPids().size(), bySignal ? 2 * count : count);
    }

    // Rung in the same second, an Always alarm stays Always and is registered once, for its next
    // occurrence; the Once one beside it ends off.
    void alwaysBesideOnce() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        const DateTime start = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
        AlarmTable alarms;
        alarms.Append(NamedAlarm(QStringLiteral("always"), Always, start));
        alarms.Append(NamedAlarm(QStringLiteral("once"), Once, start));
        QVERIFY(home.WriteAlarms(alarms, start));
        const QStringList windows = WaitForReminders(home, alarms, 2);
        QVERIFY(!windows.contains(QString()));
        QTest::qWait(KeyGuardMs);
        Dismiss(home, alarms, windows, Shuffled(2, random), false);

        QTRY_VERIFY2_WITH_TIMEOUT(home.SavedAlarms().Count() == 2 &&
                                      home.SavedAlarms()[1].state == Off,
                                  "logs on standard error", WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.RuntimeFolder() + "/tindrel/main"), WaitMs);
        const AlarmTable saved = home.SavedAlarms();
        QCOMPARE(saved[0].state, quint8(Always));
        CheckRegistrations(saved, home.Store());
        const auto read = home.Store().Read(saved[0].handle);
        QVERIFY2(read.Ok() && read.Value(), read.Message().c_str());
        QCOMPARE(FromWallTime(read.Value()->trigger.start), start.AddSpan(1, 0, 0, 0));
        QVERIFY(!read.Value()->started);
    }

    void mainWindowChangesSurvive_data() {
        QTest::addColumn<int>("count");
        for (int count : {2, 6, 50})
            QTest::addRow("%d reminders", count) << count;
    }

    // The main window, in this process on the same files and store, while the reminders ring:
    // the user switches one alarm on and renames another. Reminders tell it of their changes.
    void mainWindowChangesSurvive() {
        QFETCH(int, count);
        ProgramHome home;
        QVERIFY(home.Prepare());
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        const DateTime start = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
        const DateTime later = start.AddSpan(0, 3, 0, 0);
        AlarmTable alarms;
        for (int i = 0; i < count; ++i)
            alarms.Append(NamedAlarm(QStringLiteral("alarm %1").arg(i), Once, start));
        alarms.Append(NamedAlarm(QStringLiteral("ticked"), Off, later));
        alarms.Append(NamedAlarm(QStringLiteral("edited"), Once, later));
        QVERIFY(home.WriteAlarms(alarms, start));

        FakeDaemonWatch watch;
        InProcessMainWindow window(home.Tindrel(), home.StoreFolder(), watch,
                                   home.RuntimeFolder() + QStringLiteral("/tindrel/"));
        CAlarmApp& app = window.app;
        QVERIFY(app.PrepareStart());
        QVERIFY(app.OpenMainWindow());
        CAlarmListCtrl* list = static_cast<CMainFrame*>(app.Window())->List();
        QVERIFY(QTest::qWaitForWindowExposed(list));

        const QStringList windows = WaitForReminders(home, alarms, count);
        QVERIFY(!windows.contains(QString()));
        QTest::qWait(KeyGuardMs);
        const QList<int> order = Shuffled(count, random);
        Dismiss(home, alarms, windows, order.mid(0, count / 2), false);
        list->scrollToItem(list->topLevelItem(count));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(count, 0)).center());
        Dismiss(home, alarms, windows, order.mid(count / 2, count / 4), false);
        RenameInEditor(QStringLiteral("renamed"));
        QVERIFY(list->EditAlarm(count + 1));
        Dismiss(home, alarms, windows, order.mid(count / 2 + count / 4), false);

        const auto ended = [&] {
            for (qint64 pid : home.AllStartedPids()) {
                if (ProgramHome::Runs(pid, home.Tindrel()))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(ended(), "logs on standard error", WaitMs);
        const AlarmTable saved = home.SavedAlarms();
        QCOMPARE(saved.Count(), count + 2);
        QVERIFY2(AllOff(saved, count), "logs on standard error");
        QCOMPARE(saved[count].state, quint8(Once));
        QCOMPARE(saved[count + 1].name, QStringLiteral("renamed"));
        QCOMPARE(saved[count + 1].state, quint8(Once));
        CheckRegistrations(saved, home.Store());
        // The window was told of every change and shows the file.
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItem(0)->checkState(0), Qt::Unchecked, WaitMs);
        QCOMPARE(list->topLevelItem(count)->checkState(0), Qt::Checked);
        QCOMPARE(list->topLevelItem(count + 1)->text(1), QStringLiteral("renamed"));
    }
};

QTEST_MAIN(SameSecondRingsTest)
#include "SameSecondRingsTest.moc"
