// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "FakeMainWindow.h"
#include "FakeReminderDialog.h"

#include <QTest>

// A reminder started before its time: its dialog is made before the wait, the ring is claimed and
// the alarm saved only once the wait says the time has come, and a wait that says the ring is not
// this process's ends it with nothing claimed, saved or shown.
class PreparedReminderTest : public AppFixture {
    Q_OBJECT

    static constexpr quint32 Fired = 40;

private slots:
    void init() { Reset(); }

    void claimsOnlyOnceTheTimeCame_data() {
        QTest::addColumn<bool>("timeCame");
        QTest::newRow("the time came") << true;
        QTest::newRow("changed, cancelled or rung by another start") << false;
    }

    void claimsOnlyOnceTheTimeCame() {
        QFETCH(bool, timeCame);
        Alarm alarm;
        alarm.name = QStringLiteral("tea");
        alarm.state = Once;
        alarm.time = DateTime::FromFields(1899, 12, 30, 7, 0, 0);
        alarm.handle = Fired;
        AlarmTable table;
        table.Append(alarm);
        QVERIFY(SaveFile(table));

        int reminders = 0;
        int runs = 0;
        int remindersAtWait = -1;
        QStringList callsAtWait;
        CAlarmApp::Services services =
            Services([](CAlarmApp& app) { return std::make_unique<FakeMainWindow>(app.Book()); },
                     [&](CAlarmApp&, quint32) {
                         ++reminders;
                         return std::make_unique<FakeReminderDialog>(1, 0, [&] { ++runs; });
                     });
        rings.launch = {RingLaunch::BeforeItsTime, Fired, 1000};
        rings.claim = {LaunchClaim::Taken, clock.Now()};
        rings.dueComes = timeCame;
        rings.onWait = [&] {
            remindersAtWait = reminders;
            callsAtWait = rings.calls;
        };
        CAlarmApp app(QString::number(Fired), ExecutablePath(), std::move(services));
        app.PrepareStart();

        QCOMPARE(remindersAtWait, 1);
        QCOMPARE(callsAtWait, QStringList({"wait 40"}));
        QCOMPARE(reminders, 1); // the one made before the wait rings
        QCOMPARE(rings.calls.contains(QStringLiteral("claim 40")), timeCame);
        QCOMPARE(runs, timeCame ? 1 : 0);
        QCOMPARE(OnDisk()[0].state, quint8(timeCame ? Off : Once));
    }
};

QTEST_MAIN(PreparedReminderTest)
#include "PreparedReminderTest.moc"
