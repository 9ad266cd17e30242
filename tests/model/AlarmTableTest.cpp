// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/AlarmTable.h"

#include "DateTimeTestSupport.h"
#include "PinnedClock.h"

#include <QTest>

// Checks the values a new alarm starts with and how an alarm table keeps order, clears and looks
// up handles. Named builds a table through Append and Names reads it back by index, so the order
// checks compare plain lists of names.
class AlarmTableTest : public QObject {
    Q_OBJECT

    static AlarmTable Named(const QStringList& names) {
        AlarmTable table;
        for (const QString& name : names) {
            Alarm alarm;
            alarm.name = name;
            table.Append(alarm);
        }
        return table;
    }

    static QStringList Names(const AlarmTable& table) {
        QStringList names;
        for (int i = 0; i < table.Count(); ++i)
            names << table[i].name;
        return names;
    }

private slots:
    void newAlarmRingsAMinuteFromNow() {
        // Half a minute before the new year, one added minute must carry into the hour, day, month
        // and year while the 30 seconds stay.
        const PinnedClock clock(DateTime::FromFields(2026, 12, 31, 23, 59, 30));
        const Alarm alarm(clock);
        QCOMPARE(alarm.time, DateTime::FromFields(2027, 1, 1, 0, 0, 30));
        QCOMPARE(alarm.state, quint8(Once));
        QCOMPARE(alarm.name, QStringLiteral("NewAlarm"));
        QCOMPARE(alarm.handle, 0u);
        QVERIFY(alarm.text.isEmpty());
    }

    void removeKeepsOrder() {
        AlarmTable table = Named({"a", "b", "c"});
        table.Remove(0);
        QCOMPARE(Names(table), QStringList({"b", "c"}));
        // Two alarms are left here, so this removes index 1, the last one.
        table.Remove(table.Count() - 1);
        QCOMPARE(Names(table), QStringList({"b"}));
    }

    void clearThenAppend() {
        AlarmTable table;
        table.Clear();
        QCOMPARE(table.Count(), 0);
        table = Named({"a", "b"});
        table.Clear();
        // Append returns the new alarm's index; 0 shows that the two earlier alarms are gone.
        QCOMPARE(table.Append(Alarm()), 0);
    }

    void findByHandleTakesTheFirst() {
        AlarmTable table = Named({"a", "b", "c"});
        table[1].handle = 7;
        table[2].handle = 7;
        QCOMPARE(table.FindByHandle(7), 1);
        // The first alarm still has the default handle 0, and 0 is looked up like other handles,
        // not taken as "none".
        QCOMPARE(table.FindByHandle(0), 0);
        QCOMPARE(table.FindByHandle(0xFFFFFFFFu), AlarmTable::NotFound);
    }
};

QTEST_GUILESS_MAIN(AlarmTableTest)
#include "AlarmTableTest.moc"
