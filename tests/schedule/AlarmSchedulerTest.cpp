// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/AlarmScheduler.h"

#include "CountingRegistrations.h"
#include "DateTimeTestSupport.h"
#include "PinnedClock.h"

#include <QTest>

// Drives an AlarmScheduler against a recording service and a pinned clock, then compares the
// service's call list, its registrations, the alarm's handle and the report. The scheduler works
// in two phases: ScheduleAlarm checks the stored handle and creates a registration where none is
// live, while the move to the real start time waits for Commit. Between the two, NeedsSave tells
// whether a handle changed, so that the caller can save first, and Abandon undoes the first phase
// instead. The service, the clock and the alarm are members shared by the tests.
class AlarmSchedulerTest : public QObject {
    Q_OBJECT

    const QString application = QStringLiteral("/opt/tindrel/bin/tindrel");
    // init() does not set this back, so a time given with Set stays for the tests that run after
    // it. A test that depends on 06:00 must set it itself or come before the first Set.
    PinnedClock clock{DateTime::FromFields(2026, 5, 4, 6, 0, 0)};
    CountingRegistrations service;
    Alarm alarm;

    // The scheduler holds pending work between calls, so a test calls this once and keeps the
    // result; a second scheduler would know nothing of the first one's moves.
    AlarmScheduler Scheduler() { return AlarmScheduler(service, clock, application); }

private slots:
    // Qt Test runs this before every test function and every data row, so call lists and handles
    // never carry over from one row to the next.
    void init() {
        service = CountingRegistrations();
        alarm = Alarm();
        // Only the time of day counts here: with day and month left at their defaults, the 1
        // January date is ignored and the next start is 4 May, 07:00.
        alarm.time = DateTime::FromFields(2026, 1, 1, 7, 0, 0);
    }

    void liveRegistrationIsMovedWithoutASave() {
        service.registrations.insert(5, {});
        alarm.handle = 5;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);
        QVERIFY(!scheduler.NeedsSave());
        // Up to here the service was only asked whether 5 exists. The move shows up after Commit.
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
        // 0 means that the alarm has no registration, so the service is not asked about it. 77 is
        // asked about, is not found, and leads to the same creation.
        QTest::newRow("no handle") << 0u;
        QTest::newRow("stale handle") << 77u;
    }
    void newHandleIsParkedUntilTheCommit() {
        QFETCH(quint32, stored);
        alarm.handle = stored;
        // One above the largest signed 32-bit value, so that a handle passed through a signed type
        // shows.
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
        // The first number is the registration, unsigned; the second is the program's argument,
        // the same 32 bits read as signed: 2147483648 - 4294967296 = -2147483648.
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
        // The handle is still 0 after the failure, which is why the second attempt goes straight
        // to "create" without an "exists" call.
        QCOMPARE(alarm.handle, 0u);

        service.failCreate = false;
        scheduler.ScheduleAlarm(alarm);
        QCOMPARE(alarm.handle, 1u);
        // Each report covers only the work since the last Commit, so the earlier error is not
        // repeated.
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
        // This cancellation is only queued: no "cancel 5" appears among the calls below, and
        // registration 5 survives Abandon.
        scheduler.CancelRegistration(5);
        QCOMPARE(scheduler.Abandon().stale, QSet<quint32>({77}));
        QCOMPARE(service.calls, QStringList({"exists 5", "exists 77", "create", "cancel 8"}));
        QCOMPARE(service.registrations.keys(), QList<quint32>({5}));
        // Abandon also empties the queue, so a later Commit has no move left over to make.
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
        // The moment passed is 07:00:01, one second past the pinned time, so today's 07:00:00 is
        // passed over and 5 May is next.
        scheduler.JustRang(5, clock.Now().AddSpan(0, 0, 0, 1));
        scheduler.ScheduleAlarm(alarm);
        scheduler.Commit();
        QCOMPARE(alarm.handle, 1u);
        QCOMPARE(service.registrations[1].startTime, DateTime::FromFields(2026, 5, 5, 7, 0, 0));
        scheduler.ScheduleAlarm(alarm); // the hold follows the new handle
        scheduler.Commit();
        QCOMPARE(service.registrations[1].startTime, DateTime::FromFields(2026, 5, 5, 7, 0, 0));

        // The hold belongs to a handle, not to the time of day. This copy has handle 0, so an
        // occurrence at exactly the current second still counts as due today.
        Alarm other = alarm;
        other.handle = 0;
        scheduler.ScheduleAlarm(other);
        scheduler.Commit();
        QCOMPARE(service.registrations[other.handle].startTime,
                 DateTime::FromFields(2026, 5, 4, 7, 0, 0));
    }

    // The clock went back: an occurrence whose wall-clock date and time rang shows again. It is
    // not registered again unless the alarm's time, day or month changed since it rang.
    void occurrenceThatRangIsNotRegisteredAgain_data() {
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<DateTime>("time");
        // Day 0 with month 0 repeats daily, day 4 with month 0 monthly on the 4th, and day 4 with
        // month 5 yearly on 4 May.
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<DateTime>("rang"); // invalid: no record
        QTest::addColumn<bool>("rescheduled");
        QTest::addColumn<DateTime>("expected");

        const auto at = [](int month, int day, int hour, int minute, int second = 0) {
            return DateTime::FromFields(2026, month, day, hour, minute, second);
        };
        const DateTime none = DateTime::Invalid();
        const DateTime repeat = at(5, 4, 2, 10);
        QTest::newRow("rang in the first pass: tomorrow")
            << repeat << at(1, 1, 2, 30) << 0 << 0 << at(5, 4, 2, 30) << false << at(5, 5, 2, 30);
        QTest::newRow("no record: the second showing")
            << repeat << at(1, 1, 2, 30) << 0 << 0 << none << false << at(5, 4, 2, 30);
        QTest::newRow("rang yesterday: today")
            << repeat << at(1, 1, 2, 30) << 0 << 0 << at(5, 3, 2, 30) << false << at(5, 4, 2, 30);
        // The record must match the occurrence to the second: 02:29:59 does not hold back
        // 02:30:00.
        QTest::newRow("rang a second earlier: today's")
            << repeat << at(1, 1, 2, 30) << 0 << 0 << at(5, 4, 2, 29, 59) << false
            << at(5, 4, 2, 30);
        QTest::newRow("due this second after the ring: tomorrow")
            << at(5, 4, 2, 30) << at(1, 1, 2, 30) << 0 << 0 << at(5, 4, 2, 30) << false
            << at(5, 5, 2, 30);
        // The record is no lower limit: 02:20 lies before the recorded 02:30 and is still
        // registered for today.
        QTest::newRow("new time set in the repeat: its next showing")
            << repeat << at(1, 1, 2, 20) << 0 << 0 << at(5, 4, 2, 30) << false << at(5, 4, 2, 20);
        QTest::newRow("time changed and back: its next showing")
            << repeat << at(1, 1, 2, 30) << 0 << 0 << at(5, 4, 2, 30) << true << at(5, 4, 2, 30);
        QTest::newRow("monthly: next month")
            << repeat << at(1, 1, 2, 30) << 4 << 0 << at(5, 4, 2, 30) << false << at(6, 4, 2, 30);
        QTest::newRow("yearly: next year") << repeat << at(1, 1, 2, 30) << 4 << 5 << at(5, 4, 2, 30)
                                           << false << DateTime::FromFields(2027, 5, 4, 2, 30, 0);
        QTest::newRow("made monthly on that day in the repeat: its next showing")
            << repeat << at(1, 1, 2, 30) << 4 << 0 << at(5, 4, 2, 30) << true << at(5, 4, 2, 30);
        // A record more than a day ahead: the clock was set back by hand, not by a zone.
        QTest::newRow("clock set back days: rings as if it had not rung")
            << repeat << at(1, 1, 2, 30) << 0 << 0 << at(5, 6, 2, 30) << false << at(5, 4, 2, 30);
    }
    void occurrenceThatRangIsNotRegisteredAgain() {
        QFETCH(DateTime, now);
        QFETCH(DateTime, time);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(DateTime, rang);
        QFETCH(bool, rescheduled);
        QFETCH(DateTime, expected);
        clock.Set(now);
        service.registrations.insert(5, {});
        // An invalid date only marks the row as having no record; it must not reach the service as
        // one.
        if (rang.IsValid())
            service.rang.insert(5, rang);
        alarm.handle = 5;
        alarm.time = time;
        alarm.day = quint8(day);
        alarm.month = quint8(month);
        AlarmScheduler scheduler = Scheduler();
        if (rescheduled)
            scheduler.Rescheduled(5);
        scheduler.ScheduleAlarm(alarm);
        const AlarmScheduler::Report report = scheduler.Commit();

        QCOMPARE(service.registrations[5].startTime, expected);
        QVERIFY(report.rangError.isEmpty());
        // Changed, it is a new alarm for good: a later start finds no record.
        QCOMPARE(service.calls.contains(QStringLiteral("forget 5")), rescheduled);
        QCOMPARE(service.rang.contains(5), rang.IsValid() && !rescheduled);
    }

    // It rings rather than not: registered as if it had not rung, and the reason is reported.
    void unreadableRecordIsReportedAndTheAlarmRegistered() {
        clock.Set(DateTime::FromFields(2026, 5, 4, 2, 10, 0));
        alarm.time = DateTime::FromFields(2026, 1, 1, 2, 30, 0);
        service.registrations.insert(5, {});
        service.rangFailure = QStringLiteral("/store/.rang-5: Permission denied");
        alarm.handle = 5;
        AlarmScheduler scheduler = Scheduler();
        scheduler.ScheduleAlarm(alarm);
        const AlarmScheduler::Report report = scheduler.Commit();
        // The failed read does not stop the move; it is reported apart from it, in rangError.
        QCOMPARE(report.moves, (QHash<quint32, bool>{{5, true}}));
        QCOMPARE(report.rangError, service.rangFailure);
        QCOMPARE(service.registrations[5].startTime, DateTime::FromFields(2026, 5, 4, 2, 30, 0));
    }

    void extraRingNamesTheAlarm() {
        service.registrations.insert(5, {});
        service.nextHandle = 8;
        alarm.handle = 5;
        const DateTime moment = DateTime::FromFields(2026, 5, 4, 7, 5, 0);
        AlarmScheduler scheduler = Scheduler();
        scheduler.RegisterExtraRing(alarm, moment);
        scheduler.Commit();
        // Registration 8 is started with argument 5, so the extra ring leads back to the alarm
        // although its own handle differs. Registration 5 is neither checked nor moved.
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
        // 31 February has no next occurrence, so there is nothing to move to: the old registration
        // goes without an "exists" or "update" call.
        QCOMPARE(service.calls, QStringList({"cancel 9"}));
        QVERIFY(service.registrations.isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(AlarmSchedulerTest)
#include "AlarmSchedulerTest.moc"
