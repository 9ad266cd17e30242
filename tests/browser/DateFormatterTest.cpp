// SPDX-License-Identifier: GPL-3.0-or-later
#include "browser/DateFormatter.h"

#include "LocaleGuard.h"

#include <QTest>

namespace {
// Checks DateFormatter by giving it fixed date-times and comparing the text it makes from a
// picture string. The table in formats_data holds value, picture, locale and expected text;
// formats runs once per row, pins that row's locale and compares through Formatted, which builds a
// fresh formatter per call. Two further tests keep one formatter across several calls, since what
// it carries over from call to call is their subject. From copies a Qt value field by field, so
// milliseconds are dropped.
DateTime From(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    return DateTime::FromFields(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

QString Formatted(const DateTime& value, const QString& picture) {
    DateFormatter formatter;
    formatter.SetValue(value);
    formatter.Format(picture);
    return formatter.GetText().toString();
}

// A one-digit month, minute and second make padded and unpadded fields differ (MM gives 03, M
// gives 3), and an hour past noon tells HH (14) from h (2).
const QDateTime Sunday(QDate(2005, 3, 27), QTime(14, 5, 9));
} // namespace

class DateFormatterTest : public QObject {
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void resultIsReplacedNotAppended();
    void invalidValueKeepsThePreviousOne();
    void resultIsCutAtItsCapacity();
};

void DateFormatterTest::formats_data() {
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    const QString en = QStringLiteral("en_US");
    const QString ru = QStringLiteral("ru_RU");
    const auto at = [](int y, int mo, int d, int h, int mi) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi));
    };
    QTest::newRow("dd.MM.yyyy") << Sunday << "dd.MM.yyyy" << en << "27.03.2005";
    QTest::newRow("d.M.yy") << Sunday << "d.M.yy" << en << "27.3.05";
    QTest::newRow("yyyy-MM-dd") << Sunday << "yyyy-MM-dd" << en << "2005-03-27";
    QTest::newRow("HH:mm:ss") << Sunday << "HH:mm:ss" << en << "14:05:09";
    QTest::newRow("h:mm") << Sunday << "h:mm" << en << "2:05";
    // 27 March is day 86 of 2005 and falls in the first quarter. Text in single quotes is copied
    // as it stands, so the letters of "week" are not read as fields.
    QTest::newRow("week and quarter") << Sunday << "'week' w, q" << en << "week 14, 1";
    QTest::newRow("quoted suffix") << Sunday << "dd.MM.yyyy' г.'" << ru << "27.03.2005 г.";

    QTest::newRow("empty picture") << Sunday << "" << en << "";
    // Case decides what is a field: D, Y and S pass through as text although d and y are pattern
    // letters.
    QTest::newRow("no pattern letters") << Sunday << "D/Y S, 'x'!" << en << "D/Y S, x!";
    // Two quotes with nothing between them give nothing, whereas Qt's own date formats would give
    // one quote mark.
    QTest::newRow("empty quotes") << Sunday << "a''b" << en << "ab";
    // A quote left open turns the rest of the picture into literal text.
    QTest::newRow("open quote") << Sunday << "dd'x" << en << "27x";
    // A change of letter ends a field, so no separator is needed.
    QTest::newRow("touching runs") << Sunday << "ddMM" << en << "2703";
    QTest::newRow("letter again") << Sunday << "d.d" << en << "27.27";

    QTest::newRow("ddd Sunday") << Sunday << "ddd" << en << "Sun";
    QTest::newRow("dddd Sunday") << Sunday << "dddd" << en << "Sunday";
    // Sunday and Monday are the two ends of Qt's weekday numbers (7 and 1), where a lookup shifted
    // by one would show.
    QTest::newRow("dddd Monday") << at(2005, 3, 28, 9, 0) << "dddd" << en << "Monday";
    QTest::newRow("dddd Sunday ru") << Sunday << "dddd" << ru << "воскресенье";
    QTest::newRow("MMM") << Sunday << "MMM" << en << "Mar";
    QTest::newRow("MMMM") << Sunday << "d MMMM" << en << "27 March";
    // The month stands in the genitive, as Russian needs after a day number, not in the nominative
    // "март".
    QTest::newRow("MMMM ru") << Sunday << "d MMMM" << ru << "27 марта";
    // A run longer than its letter supports becomes three question marks, whatever its length; the
    // rest of the picture is unaffected.
    QTest::newRow("ddddd") << Sunday << "ddddd" << en << "???";
    QTest::newRow("HHH") << Sunday << "HHH" << en << "???";

    // These are not ISO weeks, which would put 1 January 2005 in week 53. The expected values fit
    // (day of year + weekday of 1 January, Sunday as 0) / 7 + 1: (1 + 6) / 7 + 1 = 2, then (365 +
    // 6) / 7 + 1 = 54, and (1 + 0) / 7 + 1 = 1 for 2006.
    QTest::newRow("week of 1 Jan 2005") << at(2005, 1, 1, 0, 0) << "w" << en << "2";
    QTest::newRow("week of 31 Dec 2005") << at(2005, 12, 31, 0, 0) << "w" << en << "54";
    QTest::newRow("week of 1 Jan 2006") << at(2006, 1, 1, 0, 0) << "ww" << en << "01";
    QTest::newRow("www") << Sunday << "www" << en << "???";

    // The 12-hour clock shows midnight as 0 and noon as 12; from 13 on, 12 is taken off.
    QTest::newRow("h at 0") << at(2005, 3, 27, 0, 30) << "h" << en << "0";
    QTest::newRow("h at 12") << at(2005, 3, 27, 12, 30) << "h" << en << "12";
    QTest::newRow("h at 13") << at(2005, 3, 27, 13, 30) << "h" << en << "1";
    QTest::newRow("hh at 13") << at(2005, 3, 27, 13, 30) << "hh" << en << "01";
    QTest::newRow("t at 11:59") << at(2005, 3, 27, 11, 59) << "t|tt" << en << "A|AM";
    QTest::newRow("t at 12:00") << at(2005, 3, 27, 12, 0) << "t|tt" << en << "P|PM";
    QTest::newRow("ttt") << Sunday << "ttt" << en << "???";

    QTest::newRow("yy") << Sunday << "yy" << en << "05";
    QTest::newRow("y") << Sunday << "y" << en << "2005";
    QTest::newRow("yyyy below 1000") << at(999, 6, 1, 0, 0) << "yyyy" << en << "0999";
    QTest::newRow("yyy") << Sunday << "yyy" << en << "???";
    QTest::newRow("yyyyy") << Sunday << "yyyyy" << en << "???";
    QTest::newRow("qq") << Sunday << "qq" << en << "???";
    QTest::newRow("q of December") << at(2005, 12, 31, 0, 0) << "q" << en << "4";
    // A run of g yields no text, and the separators on both sides of it stay.
    QTest::newRow("gg") << Sunday << "dd.gg.MM" << en << "27..03";
    QTest::newRow("g of any length") << Sunday << "[ggggggg]" << en << "[]";
}

void DateFormatterTest::formats() {
    QFETCH(QDateTime, value);
    QFETCH(QString, picture);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // The guard undoes its pin when the function returns, also when a failed QCOMPARE returns
    // early, so one row's locale cannot reach the next.
    LocaleGuard guard{QLocale(locale)};
    QCOMPARE(Formatted(From(value), picture), expected);
}

void DateFormatterTest::resultIsReplacedNotAppended() {
    DateFormatter formatter;
    formatter.SetValue(From(Sunday));
    formatter.Format(u"dd.MM.yyyy");
    formatter.Format(u"dd.MM.yyyy");
    QCOMPARE(formatter.GetText().toString(), QStringLiteral("27.03.2005"));
    // An empty picture has to clear the earlier text too.
    formatter.Format(u"");
    QCOMPARE(formatter.GetText().toString(), QString());
}

void DateFormatterTest::invalidValueKeepsThePreviousOne() {
    DateFormatter formatter;
    // A new formatter that was given only an invalid value stands at 30.12.1899, midnight.
    formatter.SetValue(DateTime::Invalid());
    formatter.Format(u"dd.MM.yyyy HH:mm:ss");
    QCOMPARE(formatter.GetText().toString(), QStringLiteral("30.12.1899 00:00:00"));
    formatter.SetValue(From(Sunday));
    // 30 February does not exist, so this value is refused and Sunday stays.
    formatter.SetValue(DateTime::FromFields(2005, 2, 30, 0, 0, 0));
    formatter.Format(u"dd.MM.yyyy");
    QCOMPARE(formatter.GetText().toString(), QStringLiteral("27.03.2005"));
}

// Literal text longer than its buffer still stands before the field that follows it, and the
// result stops at its capacity.
void DateFormatterTest::resultIsCutAtItsCapacity() {
    const QString longText(200, QLatin1Char('x'));
    QCOMPARE(Formatted(From(Sunday), longText + "dd"), longText + "27");
    // The two lengths suit a capacity from 202, which the first result needs, to 300.
    const QString tooLong(300, QLatin1Char('x'));
    QCOMPARE(Formatted(From(Sunday), tooLong + "dd"), tooLong.left(DateFormatter::ResultCapacity));
}

QTEST_GUILESS_MAIN(DateFormatterTest)
#include "DateFormatterTest.moc"
