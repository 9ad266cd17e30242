#include "schedule/AlarmScheduler.h"

#include "CountingNotificationService.h"
#include "DateTimeTestSupport.h"
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "storage/AlarmFile.h"

#include <QTemporaryDir>
#include <QTest>

class AlarmSchedulerTest : public QObject {
    Q_OBJECT

    const QString application = QStringLiteral("/opt/tindrel/bin/tindrel");
    PinnedClock clock{DateTime::FromFields(2026, 5, 4, 6, 0, 0)};
    CountingNotificationService service;
    QTemporaryDir dir;
    XmlDocument document;
    AlarmTable alarms;

    QString FilePath() const { return dir.filePath(QStringLiteral("alarms.xml")); }

    AlarmScheduler Scheduler() {
        return AlarmScheduler(service, clock, application,
                              [this] { return SaveAlarms(document, FilePath(), alarms); });
    }

    quint32 HandleOnDisk() {
        XmlDocument reader;
        AlarmTable loaded;
        LoadAlarms(reader, FilePath(), loaded, clock);
        return loaded.Count() == 1 ? loaded[0].handle : 0;
    }

private slots:
    void init() {
        service = CountingNotificationService();
        alarms.Clear();
        Alarm alarm;
        alarm.time = DateTime::FromFields(2026, 1, 1, 7, 0, 0);
        alarms.Append(alarm);
    }

    void liveRegistrationIsMovedWithoutASave() {
        service.registrations.insert(5, {});
        alarms[0].handle = 5;
        Scheduler().ScheduleAlarm(alarms[0]);
        QCOMPARE(service.calls, QStringList({"exists 5", "update 5 5"}));
        QCOMPARE(alarms[0].handle, 5u);
        QVERIFY(!QFile::exists(FilePath()));
        const NotificationTrigger& trigger = service.registrations[5];
        QCOMPARE(trigger.application, application);
        QCOMPARE(trigger.startTime, DateTime::FromFields(2026, 5, 4, 7, 0, 0));
    }

    void newHandleIsSavedBeforeTheUpdate_data() {
        QTest::addColumn<quint32>("stored");
        QTest::newRow("no handle") << 0u;
        QTest::newRow("stale handle") << 77u;
    }
    void newHandleIsSavedBeforeTheUpdate() {
        QFETCH(quint32, stored);
        alarms[0].handle = stored;
        service.nextHandle = 0x80000000u;
        quint32 onDiskAtUpdate = 0;
        DateTime createdFor;
        service.onUpdate = [&] {
            onDiskAtUpdate = HandleOnDisk();
            createdFor = service.registrations[0x80000000u].startTime;
        };
        Scheduler().ScheduleAlarm(alarms[0]);

        QStringList expected{"create", "update 2147483648 -2147483648"};
        if (stored != 0)
            expected.prepend(QStringLiteral("exists %1").arg(stored));
        QCOMPARE(service.calls, expected);
        QCOMPARE(alarms[0].handle, 0x80000000u);
        QCOMPARE(onDiskAtUpdate, 0x80000000u);
        // Until the update it could not fire: it would start the program without the handle.
        QCOMPARE(createdFor.Year(), 9999);
        QCOMPARE(service.registrations[0x80000000u].startTime,
                 DateTime::FromFields(2026, 5, 4, 7, 0, 0));
    }

    void failedCreationMakesNoUpdateAndTriesAgain() {
        service.failCreate = true;
        Scheduler().ScheduleAlarm(alarms[0]);
        QCOMPARE(service.calls, QStringList({"create"}));
        QCOMPARE(alarms[0].handle, 0u);
        QVERIFY(QFile::exists(FilePath()));

        service.failCreate = false;
        Scheduler().ScheduleAlarm(alarms[0]);
        QCOMPARE(service.calls, QStringList({"create", "create", "update 1 1"}));
    }

    // The daemon takes a registration as it fires; the alarm rings within the same second.
    void alarmThatJustRangIsNotDueAgainThatSecond() {
        clock.Set(DateTime::FromFields(2026, 5, 4, 7, 0, 0));
        alarms[0].handle = 5; // already taken by the daemon
        AlarmScheduler scheduler = Scheduler();
        scheduler.JustRang(5, clock.Now().AddSpan(0, 0, 0, 1));
        scheduler.ScheduleAlarm(alarms[0]);
        QCOMPARE(alarms[0].handle, 1u);
        QCOMPARE(service.registrations[1].startTime, DateTime::FromFields(2026, 5, 5, 7, 0, 0));
        scheduler.ScheduleAlarm(alarms[0]); // the hold follows the new handle
        QCOMPARE(service.registrations[1].startTime, DateTime::FromFields(2026, 5, 5, 7, 0, 0));

        Alarm other = alarms[0];
        other.handle = 0;
        scheduler.ScheduleAlarm(other);
        QCOMPARE(service.registrations[other.handle].startTime,
                 DateTime::FromFields(2026, 5, 4, 7, 0, 0));
    }

    void extraRingNamesTheAlarm() {
        service.registrations.insert(5, {});
        service.nextHandle = 8;
        alarms[0].handle = 5;
        const DateTime moment = DateTime::FromFields(2026, 5, 4, 7, 5, 0);
        Scheduler().RegisterExtraRing(alarms[0], moment);
        QCOMPARE(service.calls, QStringList({"create", "update 8 5"}));
        QCOMPARE(service.registrations[8].startTime, moment);
        QCOMPARE(service.registrations.size(), 2);
        QCOMPARE(alarms[0].handle, 5u); // the alarm keeps its own registration
    }

    void impossibleDateCancelsTheRegistration() {
        service.registrations.insert(9, {});
        alarms[0].handle = 9;
        alarms[0].day = 31;
        alarms[0].month = 2;
        Scheduler().ScheduleAlarm(alarms[0]);
        QCOMPARE(service.calls, QStringList({"cancel 9"}));
        QVERIFY(service.registrations.isEmpty());
    }
};

QTEST_GUILESS_MAIN(AlarmSchedulerTest)
#include "AlarmSchedulerTest.moc"
