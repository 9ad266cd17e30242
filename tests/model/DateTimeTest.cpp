// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/DateTime.h"

#include "DateTimeTestSupport.h"
#include "TimeZoneGuard.h"

#include <QTest>

// Checks the calendar rules of DateTime: which fields form a valid moment, how spans carry over,
// how values compare and which time texts parse. Most values come from FromFields, which yields an
// invalid value for impossible fields instead of rolling them over. The span test fixes the time
// zone, because one of its rows crosses a clock change.
class DateTimeTest : public QObject {
    Q_OBJECT

private slots:
    void zeroValue() {
        // A default value is a real date and valid, unlike DateTime::Invalid().
        const DateTime zero;
        QVERIFY(zero.IsValid());
        QCOMPARE(zero, DateTime::FromFields(1899, 12, 30, 0, 0, 0));
        // Days count from Sunday as 1, so Saturday is 7.
        QCOMPARE(zero.DayOfWeek(), 7); // a Saturday
    }

    void validity_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("hour");
        QTest::addColumn<bool>("valid");
        QTest::newRow("31 April") << 2026 << 4 << 31 << 0 << false;
        QTest::newRow("29 February 2027") << 2027 << 2 << 29 << 0 << false;
        QTest::newRow("29 February 2028") << 2028 << 2 << 29 << 0 << true;
        // 2100 divides by 100 but not by 400, so it has no leap day, though it divides by 4 as
        // 2028 does.
        QTest::newRow("29 February 2100") << 2100 << 2 << 29 << 0 << false;
        QTest::newRow("month 13") << 2026 << 13 << 1 << 0 << false;
        QTest::newRow("day 0") << 2026 << 1 << 0 << 0 << false;
        QTest::newRow("hour 24") << 2026 << 1 << 1 << 24 << false;
        QTest::newRow("31 December") << 2026 << 12 << 31 << 23 << true;
    }
    void validity() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, hour);
        QFETCH(bool, valid);
        QCOMPARE(DateTime::FromFields(year, month, day, hour, 0, 0).IsValid(), valid);
    }

    void addSpan_data() {
        QTest::addColumn<DateTime>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<DateTime>("expected");
        const auto at = DateTime::FromFields;
        QTest::newRow("year end") << at(2026, 12, 31, 23, 59, 30) << 0 << 0 << 1 << 0
                                  << at(2027, 1, 1, 0, 0, 30);
        QTest::newRow("leap day") << at(2028, 2, 28, 7, 0, 0) << 1 << 0 << 0 << 0
                                  << at(2028, 2, 29, 7, 0, 0);
        // Taking 20 seconds from 00:00:10 borrows through minute, hour and day. As 2026 is no leap
        // year, 1 March steps back to 28 February.
        QTest::newRow("backwards over midnight")
            << at(2026, 3, 1, 0, 0, 10) << 0 << 0 << 0 << -20 << at(2026, 2, 28, 23, 59, 50);
        // 22 + 50 hours is 72 hours from the start of 31 January, exactly three days, which gives
        // midnight on 3 February.
        QTest::newRow("hours roll days")
            << at(2026, 1, 31, 22, 0, 0) << 0 << 50 << 0 << 0 << at(2026, 2, 3, 0, 0, 0);
        // Wall-clock arithmetic: the spring-forward night keeps its 24 hours of clock time.
        QTest::newRow("over a DST change")
            << at(2026, 3, 28, 7, 0, 0) << 1 << 0 << 0 << 0 << at(2026, 3, 29, 7, 0, 0);
    }
    void addSpan() {
        // Berlin sets its clocks forward in the night to 29 March 2026. Adding 86400 elapsed
        // seconds to 07:00 would give 08:00 there, while the row expects 07:00. The guard makes
        // the row cross that change whatever the machine's own zone is.
        TimeZoneGuard zone("Europe/Berlin");
        QFETCH(DateTime, start);
        QFETCH(int, days);
        QFETCH(int, hours);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(DateTime, expected);
        QCOMPARE(start.AddSpan(days, hours, minutes, seconds), expected);
    }

    void fieldsAndOrder() {
        const DateTime t = DateTime::FromFields(2026, 12, 22, 7, 5, 9);
        QCOMPARE(t.DayOfWeek(), 3); // Tuesday
        // Counted from 1 for 1 January: 2026 has 365 days and 9 follow 22 December, so 365 - 9 =
        // 356.
        QCOMPARE(t.DayOfYear(), 356);
        QCOMPARE(QList<int>({t.Hour(), t.Minute(), t.Second()}), QList<int>({7, 5, 9}));
        QVERIFY(t < t.AddSpan(0, 0, 0, 1));
        // An invalid value sorts before the default one, equals other invalid values whatever
        // fields they came from, and stays invalid when a span is added.
        QVERIFY(DateTime::Invalid() < DateTime());
        QVERIFY(DateTime::Invalid() == DateTime::FromFields(2026, 2, 30, 0, 0, 0));
        QVERIFY(!DateTime::Invalid().AddSpan(1, 0, 0, 0).IsValid());
    }

    // Expected results are seconds since midnight: "07:05:09" is 25200 + 300 + 9 = 25509.
    void parseTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("secondOfDay"); // -1: not a time
        QTest::newRow("file form") << "07:05:09" << 7 * 3600 + 5 * 60 + 9;
        QTest::newRow("no seconds") << "23:59" << 23 * 3600 + 59 * 60;
        QTest::newRow("blanks") << "  8:00:00 " << 8 * 3600;
        QTest::newRow("afternoon") << "1:30 PM" << 13 * 3600 + 30 * 60;
        // On the 12-hour clock 12 AM is hour 0, so adding 12 only for PM is not enough.
        QTest::newRow("midnight AM") << "12:00:00 am" << 0;
        QTest::newRow("hour 24") << "24:00:00" << -1;
        QTest::newRow("minute 60") << "10:60:00" << -1;
        QTest::newRow("words") << "seven" << -1;
        QTest::newRow("empty") << "" << -1;
        // Far more digits than an integer type can hold: the parser must reject them rather than
        // overflow.
        QTest::newRow("many digits") << QString(10000, QLatin1Char('9')) << -1;
    }
    void parseTime() {
        QFETCH(QString, text);
        QFETCH(int, secondOfDay);
        const DateTime parsed = DateTime::ParseTime(text);
        // The sign of the expected number says whether the text should parse at all; the time
        // itself is compared only for a valid result.
        QCOMPARE(parsed.IsValid(), secondOfDay >= 0);
        if (parsed.IsValid())
            QCOMPARE(parsed.Time().msecsSinceStartOfDay() / 1000, secondOfDay);
    }
};

QTEST_GUILESS_MAIN(DateTimeTest)
#include "DateTimeTest.moc"
