// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/AlarmScheduler.h"

#include "CountingNotificationService.h"
#include "DateTimeTestSupport.h"
#include "PinnedClock.h"

#include <QTest>

class AlarmSchedulerTest : public QObject {
    Q_OBJECT

    const QString application = QStringLiteral("/opt/tindrel/bin/tindrel");
    PinnedClock clock{DateTime::FromFields(2026, 5, 4, 6, 0, 0)};
    CountingNotificationService service;
    Alarm alarm;

    AlarmScheduler Scheduler() { return AlarmScheduler(service, clock, application); }

private slots:
    void init() {
        service = CountingNotificationService();
        alarm = Alarm();
        alarm.time = DateTime::FromFields(2026, 1, 1, 7, 0, 0);
    }

    void liveRegistrationIsMovedWithoutASave() {
        service.registrations.insert(5, {});
        alarm.handle = 5;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);
        QVERIFY(!scheduler.NeedsSave());
        QCOMPARE(service.calls, QStringList({"exists 5"}));
        QCOMPARE(scheduler.Commit().moves, (QHash<quint32, bool>{{5, true}}));
        QCOMPARE(service.calls, QStringList({"exists 5", "update 5 5"}));
        QCOMPARE(alarm.handle, 5u);
        const NotificationTrigger& trigger = service.registrations[5];
        QCOMPARE(trigger.application, application);
        QCOMPARE(trigger.startTime, DateTime::FromFields(2026, 5, 4, 7, 0, 0));
    }

    void newHandleIsParkedUntilTheCommit_data() {
        QTest::addColumn<quint32>("stored");
        QTest::newRow("no handle") << 0u;
        QTest::newRow("stale handle") << 77u;
    }
    void newHandleIsParkedUntilTheCommit() {
        QFETCH(quint32, stored);
        alarm.handle = stored;
        service.nextHandle = 0x80000000u;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);

        QStringList expected{"create"};
        if (stored != 0)
            expected.prepend(QStringLiteral("exists %1").arg(stored));
        QCOMPARE(service.calls, expected);
        QCOMPARE(alarm.handle, 0x80000000u);
        QVERIFY(scheduler.NeedsSave());
        // Until the file holds the handle it cannot fire: it would start the program without it.
        QCOMPARE(service.registrations[0x80000000u].startTime.Year(), 9999);
        QVERIFY(service.registrations[0x80000000u].arguments.isEmpty());

        scheduler.Commit();
        QCOMPARE(service.calls, expected << "update 2147483648 -2147483648");
        QCOMPARE(service.registrations[0x80000000u].startTime,
                 DateTime::FromFields(2026, 5, 4, 7, 0, 0));
        QVERIFY(!scheduler.NeedsSave());
    }

    void failedCreationMakesNoUpdateAndTriesAgain() {
        service.failCreate = true;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);
        QVERIFY(!scheduler.NeedsSave());
        // The service's reason travels with the report, to the problems the window shows.
        QCOMPARE(scheduler.Commit().createError, service.failure);
        QCOMPARE(service.calls, QStringList({"create"}));
        QCOMPARE(alarm.handle, 0u);

        service.failCreate = false;
        scheduler.ScheduleAlarm(alarm);
        QCOMPARE(alarm.handle, 1u);
        QVERIFY(scheduler.Commit().createError.isEmpty());
        QCOMPARE(service.calls, QStringList({"create", "create", "update 1 1"}));
    }

    // A save that failed leaves the store as it was: what was created goes, nothing was moved.
    void abandonRemovesWhatWasCreatedAndMovesNothing() {
        service.registrations.insert(5, {});
        alarm.handle = 5;
        Alarm fresh = alarm;
        fresh.handle = 77; // stale
        service.nextHandle = 8;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);
        scheduler.ScheduleAlarm(fresh);
        scheduler.CancelNotification(5);
        QCOMPARE(scheduler.Abandon().stale, QSet<quint32>({77}));
        QCOMPARE(service.calls, QStringList({"exists 5", "exists 77", "create", "cancel 8"}));
        QCOMPARE(service.registrations.keys(), QList<quint32>({5}));
        QVERIFY(scheduler.Commit().moves.isEmpty());
    }

    void moveThatFailsIsAnswered() {
        service.registrations.insert(5, {});
        alarm.handle = 5;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);
        service.registrations.remove(5); // gone between the check and the move
        const AlarmScheduler::Report report = scheduler.Commit();
        QCOMPARE(report.moves, (QHash<quint32, bool>{{5, false}}));
        QCOMPARE(report.moveError, service.failure);
    }

    // The daemon takes a registration as it fires; the alarm rings within the same second.
    void alarmThatJustRangIsNotDueAgainThatSecond() {
        clock.Set(DateTime::FromFields(2026, 5, 4, 7, 0, 0));
        alarm.handle = 5; // already taken by the daemon
        AlarmScheduler scheduler = Scheduler();
        scheduler.JustRang(5, clock.Now().AddSpan(0, 0, 0, 1));
        scheduler.ScheduleAlarm(alarm);
        scheduler.Commit();
        QCOMPARE(alarm.handle, 1u);
        QCOMPARE(service.registrations[1].startTime, DateTime::FromFields(2026, 5, 5, 7, 0, 0));
        scheduler.ScheduleAlarm(alarm); // the hold follows the new handle
        scheduler.Commit();
        QCOMPARE(service.registrations[1].startTime, DateTime::FromFields(2026, 5, 5, 7, 0, 0));

        Alarm other = alarm;
        other.handle = 0;
        scheduler.ScheduleAlarm(other);
        scheduler.Commit();
        QCOMPARE(service.registrations[other.handle].startTime,
                 DateTime::FromFields(2026, 5, 4, 7, 0, 0));
    }

    void extraRingNamesTheAlarm() {
        service.registrations.insert(5, {});
        service.nextHandle = 8;
        alarm.handle = 5;
        const DateTime moment = DateTime::FromFields(2026, 5, 4, 7, 5, 0);
        AlarmScheduler scheduler = Scheduler();
        scheduler.RegisterExtraRing(alarm, moment);
        scheduler.Commit();
        QCOMPARE(service.calls, QStringList({"create", "update 8 5"}));
        QCOMPARE(service.registrations[8].startTime, moment);
        QCOMPARE(service.registrations.size(), 2);
        QCOMPARE(alarm.handle, 5u); // the alarm keeps its own registration
    }

    void impossibleDateCancelsTheRegistration() {
        service.registrations.insert(9, {});
        alarm.handle = 9;
        alarm.day = 31;
        alarm.month = 2;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);
        scheduler.Commit();
        QCOMPARE(service.calls, QStringList({"cancel 9"}));
        QVERIFY(service.registrations.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AlarmSchedulerTest)
#include "AlarmSchedulerTest.moc"
