// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "InProcessMainWindow.h"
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
#include <atomic>
#include <thread>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int LeadSeconds = 3; // room to open the main window and the editor first

// Presses Return in the reminder from another thread, as the user would, while this one serves
// the main window's events: reminders tell it of their changes.
bool DismissServing(qint64 pid, const QString& window) {
    std::atomic<bool> done{false};
    bool dismissed = false;
    std::thread typist([&] {
        dismissed = ProgramHome::Dismiss(pid, window);
        done = true;
    });
    const bool finished = QTest::qWaitFor([&] { return done.load(); }, WaitMs);
    typist.join();
    return finished && dismissed;
}

// Once the editor is up: waits for the reminder of `handle`, dismisses it, waits until it has
// ended with its Off saved, then types `name` (if any) and confirms the editor.
void ConfirmAfterTheRing(ProgramHome& home, quint32 handle, const QString& name, bool& rang) {
    QTimer::singleShot(10, [&home, handle, name, &rang] {
        QWidget* editor = QApplication::activeModalWidget();
        if (!editor)
            return ConfirmAfterTheRing(home, handle, name, rang);
        const QString window = home.WaitForReminder(handle);
        const qint64 pid = window.isEmpty() ? 0 : home.StartedPids(handle).first();
        rang = pid != 0 && DismissServing(pid, window) &&
               QTest::qWaitFor([&] { return home.SavedAlarms()[0].state == Off; }, WaitMs) &&
               QTest::qWaitFor([&] { return !ProgramHome::Runs(pid, home.Tindrel()); }, WaitMs);
        if (!name.isEmpty())
            editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(name);
        editor->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
}
} // namespace

// The editor is open on a Once alarm when it rings in another process, which saves it Off. The
// editor's OK applies only what the user changed there, to the alarm as the file holds it then:
// the ring's Off stays, and nothing registers the alarm again.
class EditorDuringRingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void ringKeepsItsOff_data() {
        QTest::addColumn<QString>("newName");
        QTest::newRow("confirmed unchanged") << QString();
        QTest::newRow("renamed") << QStringLiteral("renamed");
    }
    void ringKeepsItsOff() {
        QFETCH(QString, newName);
        ProgramHome home;
        QVERIFY(home.Prepare());
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        Alarm alarm;
        alarm.name = QStringLiteral("wake");
        alarm.state = Once;
        alarm.time = SystemClock::Instance().Now().AddSpan(0, 0, 0, LeadSeconds);
        AlarmTable alarms;
        alarms.Append(alarm);
        QVERIFY(home.WriteAlarms(alarms, alarm.time));
        const quint32 handle = alarms[0].handle;

        FakeDaemonWatch watch;
        InProcessMainWindow window(home.Tindrel(), home.StoreFolder(), watch,
                                   home.RuntimeFolder() + QStringLiteral("/tindrel/"));
        CAlarmApp& app = window.app;
        QVERIFY(app.PrepareStart());
        QVERIFY(app.OpenMainWindow());
        CAlarmListCtrl* list = static_cast<CMainFrame*>(app.Window())->List();
        QVERIFY(QTest::qWaitForWindowExposed(list));

        bool rang = false;
        ConfirmAfterTheRing(home, handle, newName, rang);
        list->EditAlarm(0);
        QVERIFY2(rang, qPrintable(home.Logs()));

        const AlarmTable saved = home.SavedAlarms();
        QCOMPARE(saved.Count(), 1);
        QCOMPARE(saved[0].state, quint8(Off));
        QCOMPARE(saved[0].name, newName.isEmpty() ? alarm.name : newName);
        const auto names = home.Store().Names();
        QVERIFY2(names.Ok(), names.Message().c_str());
        QVERIFY2(names.Value().empty(), "a registration is left for an alarm that is off");
        QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
    }
};

QTEST_MAIN(EditorDuringRingTest)
#include "EditorDuringRingTest.moc"
