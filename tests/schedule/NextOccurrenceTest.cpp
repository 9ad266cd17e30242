// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/NextOccurrence.h"

#include "DateTimeTestSupport.h"
#include "TimeZoneGuard.h"

#include <QTest>

// Pairs alarms with moments for NextOccurrence. Day 0 means daily, a day with month 0 monthly, and
// a day with a month yearly. The answer is a wall-clock time not earlier than now, or an invalid
// DateTime when the alarm's date cannot occur.
class NextOccurrenceTest : public QObject {
    Q_OBJECT

private slots:
    void next_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<DateTime>("expected"); // invalid: nothing to register
        const auto at = DateTime::FromFields;
        const QTime seven(7, 0);
        QTest::newRow("daily before")
            << seven << 0 << 0 << at(2026, 5, 4, 6, 59, 59) << at(2026, 5, 4, 7, 0, 0);
        // Now itself counts: at 07:00:00 the answer is still today, and one second later it is
        // tomorrow.
        QTest::newRow("daily at the second")
            << seven << 0 << 0 << at(2026, 5, 4, 7, 0, 0) << at(2026, 5, 4, 7, 0, 0);
        QTest::newRow("daily after")
            << seven << 0 << 0 << at(2026, 5, 4, 7, 0, 1) << at(2026, 5, 5, 7, 0, 0);
        QTest::newRow("daily at year end")
            << seven << 0 << 0 << at(2026, 12, 31, 8, 0, 0) << at(2027, 1, 1, 7, 0, 0);
        // Without a day the month is ignored; month 5 does not put the alarm off until May.
        QTest::newRow("daily ignores the month")
            << seven << 0 << 5 << at(2026, 3, 10, 8, 0, 0) << at(2026, 3, 11, 7, 0, 0);
        QTest::newRow("daily keeps seconds")
            << QTime(7, 30, 15) << 0 << 0 << at(2026, 5, 4, 7, 30, 14) << at(2026, 5, 4, 7, 30, 15);
        // Berlin's clocks jump from 02:00 to 03:00 on 29 March 2026, so 02:30 does not exist that
        // day. The answer names it all the same, as a wall-clock time.
        QTest::newRow("daily on the DST night")
            << QTime(2, 30) << 0 << 0 << at(2026, 3, 28, 23, 0, 0) << at(2026, 3, 29, 2, 30, 0);
        const QTime eight(8, 0);
        QTest::newRow("monthly before")
            << eight << 15 << 0 << at(2026, 4, 10, 12, 0, 0) << at(2026, 4, 15, 8, 0, 0);
        QTest::newRow("monthly after")
            << eight << 15 << 0 << at(2026, 4, 20, 12, 0, 0) << at(2026, 5, 15, 8, 0, 0);
        QTest::newRow("monthly December")
            << eight << 15 << 0 << at(2026, 12, 20, 12, 0, 0) << at(2027, 1, 15, 8, 0, 0);
        // April has no 31st, and the alarm moves to 31 May instead of being drawn back to 30
        // April.
        QTest::newRow("day 31 in April")
            << eight << 31 << 0 << at(2026, 4, 10, 12, 0, 0) << at(2026, 5, 31, 8, 0, 0);
        QTest::newRow("day 31 after 31 July")
            << eight << 31 << 0 << at(2026, 7, 31, 9, 0, 0) << at(2026, 8, 31, 8, 0, 0);
        QTest::newRow("day 30 in February")
            << eight << 30 << 0 << at(2026, 2, 1, 0, 0, 0) << at(2026, 3, 30, 8, 0, 0);
        const QTime half(9, 30);
        QTest::newRow("yearly before")
            << half << 8 << 3 << at(2026, 3, 1, 0, 0, 0) << at(2026, 3, 8, 9, 30, 0);
        QTest::newRow("yearly after")
            << half << 8 << 3 << at(2026, 3, 8, 10, 0, 0) << at(2027, 3, 8, 9, 30, 0);
        QTest::newRow("29 February from 2027")
            << half << 29 << 2 << at(2027, 1, 1, 0, 0, 0) << at(2028, 2, 29, 9, 30, 0);
        QTest::newRow("29 February in 2028")
            << half << 29 << 2 << at(2028, 2, 1, 0, 0, 0) << at(2028, 2, 29, 9, 30, 0);
        // The leap day of 2096 has passed and 2100 is no leap year, so the search must reach eight
        // years ahead, to 2104.
        QTest::newRow("29 February over 2100")
            << half << 29 << 2 << at(2096, 3, 1, 0, 0, 0) << at(2104, 2, 29, 9, 30, 0);
        QTest::newRow("month 13") << half << 8 << 13 << at(2026, 3, 1, 0, 0, 0)
                                  << DateTime::Invalid();
        QTest::newRow("day 40") << half << 40 << 0 << at(2026, 3, 1, 0, 0, 0)
                                << DateTime::Invalid();
        // Unlike 29 February, this date comes in no year, so the search has to end without a
        // result.
        QTest::newRow("30 February")
            << half << 30 << 2 << at(2026, 3, 1, 0, 0, 0) << DateTime::Invalid();
    }
    void next() {
        // Pins the zone, so the DST row falls on a real gap wherever the test runs.
        TimeZoneGuard zone("Europe/Berlin");
        QFETCH(QTime, time);
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(DateTime, now);
        QFETCH(DateTime, expected);
        Alarm alarm;
        // The date in 2001 is a filler: the function must use the time of day alone.
        alarm.time = DateTime::FromFields(2001, 1, 1, time.hour(), time.minute(), time.second());
        alarm.day = quint8(day);
        alarm.month = quint8(month);
        QCOMPARE(NextOccurrence(alarm, now), expected);
    }
};

QTEST_GUILESS_MAIN(NextOccurrenceTest)
#include "NextOccurrenceTest.moc"
