// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/Snooze.h"

#include "DateTimeTestSupport.h"

#include <QTest>

// Covers both questions put to Snooze: After adds the chosen span to a given moment, and Moment
// finds the next ring from the alarm's time of day and the moment of the press.
class SnoozeTest : public QObject {
    Q_OBJECT

private slots:
    void spans_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<DateTime>("after"); // from 2026-05-04 07:00:00
        const auto at = DateTime::FromFields;
        QTest::newRow("1 min") << 0 << at(2026, 5, 4, 7, 1, 0);
        QTest::newRow("5 min") << 1 << at(2026, 5, 4, 7, 5, 0);
        QTest::newRow("10 min") << 2 << at(2026, 5, 4, 7, 10, 0);
        QTest::newRow("30 min") << 3 << at(2026, 5, 4, 7, 30, 0);
        QTest::newRow("1 hour") << 4 << at(2026, 5, 4, 8, 0, 0);
        QTest::newRow("1 day") << 5 << at(2026, 5, 5, 7, 0, 0);
        // An index outside the six choices falls back to five minutes, so -1 and 7 both give
        // 07:05.
        QTest::newRow("none selected") << -1 << at(2026, 5, 4, 7, 5, 0);
        QTest::newRow("beyond the list") << 7 << at(2026, 5, 4, 7, 5, 0);
    }
    void spans() {
        QFETCH(int, index);
        QFETCH(DateTime, after);
        QCOMPARE(Snooze(index).After(DateTime::FromFields(2026, 5, 4, 7, 0, 0)), after);
    }

    void moment_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QTime>("timeOfDay");
        QTest::addColumn<DateTime>("now");
        QTest::addColumn<DateTime>("rings");
        const auto at = DateTime::FromFields;
        // Counted from the alarm's 07:00 and not from the press at 07:01, which gives 07:05.
        QTest::newRow("ahead") << 1 << QTime(7, 0) << at(2026, 5, 4, 7, 1, 0)
                               << at(2026, 5, 4, 7, 5, 0);
        // 07:05 is already past at 07:10, so the ring moves to 07:15, five minutes after the
        // press.
        QTest::newRow("pressed late")
            << 1 << QTime(7, 0) << at(2026, 5, 4, 7, 10, 0) << at(2026, 5, 4, 7, 15, 0);
        QTest::newRow("over midnight")
            << 3 << QTime(23, 45) << at(2026, 5, 4, 23, 46, 0) << at(2026, 5, 5, 0, 15, 0);
        // At 00:01 a time of 23:58 belongs to the day before, so five minutes on is 00:03 today
        // and not tomorrow.
        QTest::newRow("rang before midnight, pressed after")
            << 1 << QTime(23, 58) << at(2026, 5, 5, 0, 1, 0) << at(2026, 5, 5, 0, 3, 0);
        QTest::newRow("a day") << 5 << QTime(8, 0) << at(2026, 5, 4, 8, 0, 5)
                               << at(2026, 5, 5, 8, 0, 0);
        QTest::newRow("year end") << 4 << QTime(23, 30) << at(2026, 12, 31, 23, 31, 0)
                                  << at(2027, 1, 1, 0, 30, 0);
    }
    void moment() {
        QFETCH(int, index);
        QFETCH(QTime, timeOfDay);
        QFETCH(DateTime, now);
        QFETCH(DateTime, rings);
        // The date 1899-12-30 must not reach the result: Moment takes the day from now.
        const DateTime time = DateTime::FromFields(1899, 12, 30, timeOfDay.hour(),
                                                   timeOfDay.minute(), timeOfDay.second());
        QCOMPARE(Snooze(index).Moment(time, now), rings);
    }
};

QTEST_GUILESS_MAIN(SnoozeTest)
#include "SnoozeTest.moc"
