// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/DecimalText.h"

#include <QTest>

// Checks the two number readers side by side. Both skip leading blanks and stop at the first
// character that is no digit, but they part ways on a number out of range: ParseDecimal holds it
// at the nearest end of the qint32 range, while ParseHandle returns no value.
class DecimalTextTest : public QObject {
    Q_OBJECT

private slots:
    void decimal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("value");
        QTest::newRow("leading blanks and trailing text") << " 500abc" << 500;
        QTest::newRow("sign") << "-17" << -17;
        QTest::newRow("no digits") << "abc" << 0;
        QTest::newRow("beyond the top") << "2147483648" << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, so its negation would
        // not be an int constant either.
        QTest::newRow("beyond the bottom") << "-2147483649" << qint32(-2147483647 - 1);
        // Far too long for any integer type, so the reader must stop growing its value instead of
        // overflowing.
        QTest::newRow("100,000 digits") << QString(100000, QLatin1Char('9')) << 2147483647;
    }
    void decimal() {
        QFETCH(QString, text);
        QFETCH(qint32, value);
        QCOMPARE(ParseDecimal(text), value);
    }

    // A number the scheduler cannot have given names no alarm, rather than the nearest one.
    void handle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("inRange");
        QTest::addColumn<quint32>("handle");
        QTest::newRow("plain") << "1234" << true << 1234u;
        QTest::newRow("leading digits") << " 500abc" << true << 500u;
        QTest::newRow("no digits: 0, which no registration has") << "abc" << true << 0u;
        QTest::newRow("largest") << "2147483647" << true << 2147483647u;
        QTest::newRow("one beyond") << "2147483648" << false << 0u;
        // This is 2^32 + 1, which would pass as handle 1 if it were cut to 32 bits.
        QTest::newRow("beyond 32 bits") << "4294967297" << false << 0u;
        QTest::newRow("100,000 digits") << QString(100000, QLatin1Char('9')) << false << 0u;
        QTest::newRow("negative") << "-5" << false << 0u;
        QTest::newRow("zeros before") << "0002147483647" << true << 2147483647u;
    }
    void handle() {
        QFETCH(QString, text);
        QFETCH(bool, inRange);
        QFETCH(quint32, handle);
        const std::optional<quint32> parsed = ParseHandle(text);
        QCOMPARE(parsed.has_value(), inRange);
        // Without a value there is nothing to dereference; the 0 in those rows just fills the
        // column.
        if (inRange)
            QCOMPARE(*parsed, handle);
    }
};

QTEST_GUILESS_MAIN(DecimalTextTest)
#include "DecimalTextTest.moc"
