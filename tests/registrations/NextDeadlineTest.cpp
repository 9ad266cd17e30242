// SPDX-License-Identifier: GPL-3.0-or-later
#include "registrations/NextDeadline.h"

#include "TimeZoneGuard.h"
#include "registrations/StartIndex.h"
#include "registrations/SystemTimeZone.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Checks how a wall-clock time in a time zone becomes a UTC instant, and what an index of such
// times reports as due and as next at a given moment. The data functions write zones, wall times
// and expected instants as text; the small helpers here turn that text into values and the results
// back into text for comparing. A test pins its row's zone first and only then asks for the system
// time zone, so that order must stay. Three of the zones are compiled at the start of the run, and
// the rows use their paths, so that step has to come before the data.
WallTime Wall(const QString& text) {
    const std::optional<WallTime> time = WallTime::FromText(text.toStdString());
    if (!time)
        qFatal("bad wall time in a test row: %s", qPrintable(text));
    return *time;
}

// An instant written as its UTC wall-clock time.
std::int64_t Utc(const QString& text) {
    // NaiveSeconds applies no zone offset, so a text that is already in UTC gives the instant
    // itself.
    return Wall(text).NaiveSeconds();
}

// The inverse of Utc. Results are compared as text so that a failing row shows two readable times
// instead of two large numbers.
QString UtcText(std::int64_t instant) {
    return QString::fromStdString(WallTime::FromNaiveSeconds(instant).ToText());
}

// "7=2025-03-30 02:30:00;9=..." as registrations by handle, placed at `now`, or at the UTC time
// after an "@" ("7=2025-10-26 02:30:00@2025-10-25 12:00:00").
StartIndex Starts(const QString& text, std::int64_t now) {
    // The index is filled under whatever zone is in force at the call, so the caller must have
    // pinned its zone before.
    StartIndex starts;
    // Skipping empty parts makes an empty text an empty index, which the "empty" row relies on.
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char('='));
        // An entry must hold a "=", or parts[1] is out of range. Without an "@" the split yields
        // one part and `now` is the placing time; with one, placed[1] is read as UTC.
        const QStringList placed = parts[1].split(QLatin1Char('@'));
        starts.Put(parts[0].toUInt(), Wall(placed[0]), SystemTimeZone(),
                   placed.size() > 1 ? Utc(placed[1]) : now);
    }
    return starts;
}

// A zone whose offset goes back an hour with both offsets standard time, as when a country
// changes its zone for good: at 2025-06-01 03:00 (+02) the clock goes back to 02:00 (+01).
const char* const ZoneBack = "Zone Test/Back 2:00 - +02 2025 Jun 1 3:00\n"
                             "               1:00 - +01\n";
// Summer times of an hour around 2025-06-01 01:00 UTC, saving 2 minutes and an hour: too short
// for the offsets a day either side to see. The first goes back from 03:02 to 03:00 at 02:00 UTC,
// the second from 04:00 to 03:00.
const char* const ZoneShortSummers = "Zone Test/TwoMinutes 1:00 - CET 2025 Jun 1 1:00u\n"
                                     "                     1:00 0:02 CEST 2025 Jun 1 2:00u\n"
                                     "                     1:00 - CET\n"
                                     "Zone Test/ShortHour 1:00 - CET 2025 Jun 1 1:00u\n"
                                     "                    1:00 1:00 CEST 2025 Jun 1 2:00u\n"
                                     "                    1:00 - CET\n";

// Keeps the order of `due`, so that the expected text checks the order as well as the handles:
// "3,1" and "1,3" are different answers.
QString DueText(const std::vector<std::uint32_t>& due) {
    QStringList handles;
    for (const std::uint32_t handle : due)
        handles << QString::number(handle);
    return handles.join(QLatin1Char(','));
}
} // namespace

// QtTest runs initTestCase once, before the other slots, and calls a slot again for each row of
// the slot with the same name and "_data". The zone folder is a member because the compiled files
// must last until the last row has run.
class NextDeadlineTest : public QObject {
    Q_OBJECT

    QTemporaryDir zones;
    QByteArray back; // TZ for the zone above
    // Set in initTestCase and read by the rows of startInstant_data, as `back` is.
    QByteArray twoMinutes, shortHour;

private slots:
    void initTestCase();
    void startInstant_data();
    void startInstant();
    void nextDeadline_data();
    void nextDeadline();
};

// Writes the zone sources above into one file and compiles them with zic. A skip here skips the
// rest of the class too, including the rows that use the system's own zones.
void NextDeadlineTest::initTestCase() {
    QFile source(zones.filePath(QStringLiteral("back.zi")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(ZoneBack);
    source.write(ZoneShortSummers);
    // Closing flushes the text to disk; zic opens the file by name and would otherwise find it
    // empty or cut.
    source.close();
    QProcess zic;
    // With -d the compiled zones go below the temporary folder instead of the system's zone
    // folder, so no special rights are needed.
    zic.start(QStringLiteral("zic"), {QStringLiteral("-d"), zones.path(), source.fileName()});
    // waitForFinished also returns false when the program could not be started, which covers a
    // machine without zic.
    if (!zic.waitForFinished() || zic.exitCode() != 0)
        QSKIP("zic, which makes the test zone, is not there or failed");
    // The leading colon makes the C library take the rest of TZ as the name of a zone file, not as
    // a rule such as "CET-1CEST".
    back = ':' + QFile::encodeName(zones.filePath(QStringLiteral("Test/Back")));
    twoMinutes = ':' + QFile::encodeName(zones.filePath(QStringLiteral("Test/TwoMinutes")));
    shortHour = ':' + QFile::encodeName(zones.filePath(QStringLiteral("Test/ShortHour")));
}

// A row gives a wall time, the UTC instant at which it should start, and optionally the instant it
// was placed. The placing time matters only where the clock shows a time twice: it decides which
// showing is meant.
void NextDeadlineTest::startInstant_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("wallTime");
    QTest::addColumn<QString>("expectedUtc");
    QTest::addColumn<QString>("placedUtc"); // empty: long before

    // Berlin is at +01:00 in winter, so 07:00 is 06:00 UTC; the next row has +02:00 and seconds
    // that must be kept.
    QTest::newRow("winter") << QByteArray("Europe/Berlin") << "2025-01-15 07:00:00"
                            << "2025-01-15 06:00:00" << QString();
    QTest::newRow("summer") << QByteArray("Europe/Berlin") << "2025-07-01 07:00:05"
                            << "2025-07-01 05:00:05" << QString();
    // The last second that exists before the clock jumps, still counted with +01:00.
    QTest::newRow("before the gap") << QByteArray("Europe/Berlin") << "2025-03-30 01:59:59"
                                    << "2025-03-30 00:59:59" << QString();
    // Last Sunday of March: 02:00 CET becomes 03:00 CEST; the clock passes 02:xx at the change.
    QTest::newRow("gap 02:30") << QByteArray("Europe/Berlin") << "2025-03-30 02:30:00"
                               << "2025-03-30 01:00:00" << QString();
    // This row and the next hold both ends of the skipped hour: 02:00:00 and 02:59:59 give the
    // same instant, 01:00:00 UTC, as 02:30 does.
    QTest::newRow("gap first second") << QByteArray("Europe/Berlin") << "2025-03-30 02:00:00"
                                      << "2025-03-30 01:00:00" << QString();
    QTest::newRow("gap last second") << QByteArray("Europe/Berlin") << "2025-03-30 02:59:59"
                                     << "2025-03-30 01:00:00" << QString();
    // One second past the change, now at +02:00. Together with the skipped times it shows that the
    // results do not run backwards across the gap.
    QTest::newRow("after the gap") << QByteArray("Europe/Berlin") << "2025-03-30 03:00:01"
                                   << "2025-03-30 01:00:01" << QString();
    // Last Sunday of October: 03:00 CEST becomes 02:00 CET; 02:xx comes twice, the first counts.
    QTest::newRow("overlap 02:30") << QByteArray("Europe/Berlin") << "2025-10-26 02:30:00"
                                   << "2025-10-26 00:30:00" << QString();
    // The repeated hour includes its first second: 02:00:00 at +02:00 is 00:00:00 UTC.
    QTest::newRow("overlap first second") << QByteArray("Europe/Berlin") << "2025-10-26 02:00:00"
                                          << "2025-10-26 00:00:00" << QString();
    // The repeated hour excludes its end. The clock goes back instead of reaching 03:00 in summer
    // time, so 03:00 is shown once, at +01:00, which is 02:00 UTC.
    QTest::newRow("after the overlap") << QByteArray("Europe/Berlin") << "2025-10-26 03:00:00"
                                       << "2025-10-26 02:00:00" << QString();
    // Centuries ahead the summer offset must still apply: 12:00 in July is 10:00 UTC.
    QTest::newRow("far ahead") << QByteArray("Europe/Berlin") << "2999-07-01 12:00:00"
                               << "2999-07-01 10:00:00" << QString();
    // The last second a four-digit year can hold; it must convert without overflowing.
    QTest::newRow("last second") << QByteArray("Europe/Berlin") << "9999-12-31 23:59:59"
                                 << "9999-12-31 22:59:59" << QString();
    QTest::newRow("past") << QByteArray("Europe/Berlin") << "1999-12-31 23:59:59"
                          << "1999-12-31 22:59:59" << QString();
    QTest::newRow("leap day") << QByteArray("Europe/Berlin") << "2024-02-29 12:00:00"
                              << "2024-02-29 11:00:00" << QString();
    // 02:00 at -05:00 is 07:00 UTC, the moment of the change, so the skipped 02:30 starts there.
    QTest::newRow("New York gap") << QByteArray("America/New_York") << "2025-03-09 02:30:00"
                                  << "2025-03-09 07:00:00" << QString();
    // 01:30 comes first at -04:00, which is 05:30 UTC; the second showing, at 06:30 UTC, does not
    // count.
    QTest::newRow("New York overlap") << QByteArray("America/New_York") << "2025-11-02 01:30:00"
                                      << "2025-11-02 05:30:00" << QString();
    // A half-hour change: 02:00 becomes 02:30.
    QTest::newRow("Lord Howe gap") << QByteArray("Australia/Lord_Howe") << "2025-10-05 02:15:00"
                                   << "2025-10-04 15:30:00" << QString();
    // A zone without changes: the time that Berlin skips on this day is an ordinary one here.
    QTest::newRow("UTC") << QByteArray("UTC") << "2025-03-30 02:30:00"
                         << "2025-03-30 02:30:00" << QString();
    // Placed in the repeated hour: a time still ahead on the wall clock falls when it shows it,
    // one already shown fell at its first occurrence.
    QTest::newRow("overlap, placed ahead of it")
        << QByteArray("Europe/Berlin") << "2025-10-26 02:30:20"
        << "2025-10-26 01:30:20"
        << "2025-10-26 01:30:00";
    // At 01:45 UTC the clock shows 02:45 for the second time, so 02:30 has passed in both showings
    // and the first one, 00:30 UTC, is the answer.
    QTest::newRow("overlap, placed after it")
        << QByteArray("Europe/Berlin") << "2025-10-26 02:30:00"
        << "2025-10-26 00:30:00"
        << "2025-10-26 01:45:00";
    // 00:30:00 UTC is 02:30:00 in the first showing, so the time 20 seconds ahead falls in that
    // same showing, not an hour later.
    QTest::newRow("overlap, placed in the first pass")
        << QByteArray("Europe/Berlin") << "2025-10-26 02:30:20"
        << "2025-10-26 00:30:20"
        << "2025-10-26 00:30:00";
    // Both offsets are standard time here, so a summer time flag cannot tell the two showings
    // apart. The clock goes back at 01:00 UTC; 01:30:00 UTC is the second 02:30:00, and the start
    // follows 20 seconds later.
    QTest::newRow("standard time back, placed ahead of it") << back << "2025-06-01 02:30:20"
                                                            << "2025-06-01 01:30:20"
                                                            << "2025-06-01 01:30:00";
    // The same wall time placed a year earlier takes the first showing: 02:30:20 at +02:00 is
    // 00:30:20 UTC.
    QTest::newRow("standard time back, before the change") << back << "2025-06-01 02:30:20"
                                                           << "2025-06-01 00:30:20" << QString();
    // 03:00 lies just outside the repeated hour and is shown once, at +01:00, even for a start
    // placed during the repeat.
    QTest::newRow("standard time back, after the hour") << back << "2025-06-01 03:00:00"
                                                        << "2025-06-01 02:00:00"
                                                        << "2025-06-01 01:30:00";
    // A time shown twice starts once, at the first showing, also where the summer time is
    // shorter than a day; placed in the repeat, a time still ahead waits for the wall clock.
    QTest::newRow("2-minute saving, repeated") << twoMinutes << "2025-06-01 03:01:00"
                                               << "2025-06-01 01:59:00" << QString();
    // The clock runs at +01:02 until 02:00 UTC, so the first 03:00:00 is at 01:58:00 UTC, two
    // minutes before the clock goes back to it.
    QTest::newRow("2-minute saving, first second repeated") << twoMinutes << "2025-06-01 03:00:00"
                                                            << "2025-06-01 01:58:00" << QString();
    // 03:02:00 is where the clock turns back, so it is first shown after the repeat, at +01:00.
    QTest::newRow("2-minute saving, after the repeat") << twoMinutes << "2025-06-01 03:02:00"
                                                       << "2025-06-01 02:02:00" << QString();
    // At 02:00:30 UTC the clock shows 03:00:30 again; 03:01:00 is still 30 seconds ahead.
    QTest::newRow("2-minute saving, placed ahead of it") << twoMinutes << "2025-06-01 03:01:00"
                                                         << "2025-06-01 02:01:00"
                                                         << "2025-06-01 02:00:30";
    // 03:00:10 has already been shown twice by 02:00:30 UTC, so the start goes to its first
    // showing, at +01:02.
    QTest::newRow("2-minute saving, placed after it") << twoMinutes << "2025-06-01 03:00:10"
                                                      << "2025-06-01 01:58:10"
                                                      << "2025-06-01 02:00:30";
    // The clock jumps from 02:00 to 02:02 at 01:00 UTC, so 02:01 starts at the jump.
    QTest::newRow("2-minute saving, gap") << twoMinutes << "2025-06-01 02:01:00"
                                          << "2025-06-01 01:00:00" << QString();
    // The summer hour runs from 01:00 to 02:00 UTC at +02:00, so 03:30 is first shown at 01:30
    // UTC.
    QTest::newRow("short summer hour, repeated") << shortHour << "2025-06-01 03:30:00"
                                                 << "2025-06-01 01:30:00" << QString();
    // 02:xx is skipped when the short summer time begins, so 02:30 starts at that change.
    QTest::newRow("short summer hour, gap") << shortHour << "2025-06-01 02:30:00"
                                            << "2025-06-01 01:00:00" << QString();
    // At 02:10 UTC the clock shows 03:10 again, and 03:30 comes 20 minutes later.
    QTest::newRow("short summer hour, placed ahead of it") << shortHour << "2025-06-01 03:30:00"
                                                           << "2025-06-01 02:30:00"
                                                           << "2025-06-01 02:10:00";
}

void NextDeadlineTest::startInstant() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, wallTime);
    QFETCH(QString, expectedUtc);
    QFETCH(QString, placedUtc);
    // Must be declared before SystemTimeZone() is called and live until the compare is done, as
    // the result depends on the zone it pins.
    const TimeZoneGuard pinned(zone.constData());
    // Without a placing time the row is placed 365 days before its start. The wall time is used
    // here as if it were UTC; being wrong by the zone's offset does not matter at that distance.
    const std::int64_t placed =
        placedUtc.isEmpty() ? Wall(wallTime).NaiveSeconds() - 365 * 86400 : Utc(placedUtc);

    QCOMPARE(UtcText(StartInstant(Wall(wallTime), SystemTimeZone(), placed)), expectedUtc);
}

// Rows give registrations, the current instant, the handles expected as due in order, and the
// instant to wait for next.
void NextDeadlineTest::nextDeadline_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("registrations");
    QTest::addColumn<QString>("nowUtc");
    QTest::addColumn<QString>("expectedDue");
    QTest::addColumn<QString>("expectedNextUtc"); // empty: nothing waits

    const QByteArray berlin("Europe/Berlin");
    QTest::newRow("empty") << berlin << ""
                           << "2025-06-01 10:00:00"
                           << ""
                           << "";
    // The later entry has the earlier time, so the answer must come from sorting by instant, not
    // by handle or by order of entry.
    QTest::newRow("earliest ahead") << berlin << "1=2025-06-01 12:00:10;2=2025-06-01 12:00:05"
                                    << "2025-06-01 10:00:00"
                                    << ""
                                    << "2025-06-01 10:00:05";
    // 3 is from May and 1 from an hour ago, so they are due in that order; 2 is still ahead and
    // becomes the next instant.
    QTest::newRow("passed ones due, earliest first")
        << berlin << "1=2025-06-01 11:00:00;2=2025-06-02 09:00:00;3=2025-05-01 08:00:00"
        << "2025-06-01 10:00:00"
        << "3,1"
        << "2025-06-02 07:00:00";
    // The bound is inclusive: 12:00 at +02:00 is exactly now, so it is due and nothing is left
    // waiting.
    QTest::newRow("due at its second") << berlin << "5=2025-06-01 12:00:00"
                                       << "2025-06-01 10:00:00"
                                       << "5"
                                       << "";
    // Handle 9 is put in first, yet 4 comes first, so ties have a fixed order.
    QTest::newRow("same second by handle")
        << berlin << "9=2025-06-01 12:00:00;4=2025-06-01 12:00:00"
        << "2025-06-01 10:00:00"
        << "4,9"
        << "";
    // One second before the change the skipped time still waits; the next row is that second
    // later, and it is due.
    QTest::newRow("gap: waits for the change") << berlin << "7=2025-03-30 02:30:00"
                                               << "2025-03-30 00:59:59"
                                               << ""
                                               << "2025-03-30 01:00:00";
    QTest::newRow("gap: due as the clock passes it") << berlin << "7=2025-03-30 02:30:00"
                                                     << "2025-03-30 01:00:00"
                                                     << "7"
                                                     << "";
    QTest::newRow("overlap: due at the first occurrence") << berlin << "7=2025-10-26 02:30:00"
                                                          << "2025-10-26 00:30:00"
                                                          << "7"
                                                          << "";
    // Now is 01:15 UTC, when the clock shows 02:15 again and 02:30 seems ahead. Placed the day
    // before, the start was 00:30 UTC and is due; placed now, it would wait until 01:30 UTC.
    QTest::newRow("overlap: the second occurrence is not waited for")
        << berlin << "7=2025-10-26 02:30:00@2025-10-25 12:00:00"
        << "2025-10-26 01:15:00"
        << "7"
        << "";
    QTest::newRow("far ahead") << berlin << "1=2999-07-01 12:00:00"
                               << "2025-06-01 10:00:00"
                               << ""
                               << "2999-07-01 10:00:00";
    // However old a start is, it is still reported as due, not dropped.
    QTest::newRow("long past") << berlin << "1=1999-07-01 12:00:00"
                               << "2025-06-01 10:00:00"
                               << "1"
                               << "";
    // The same registration and moment after the zone changed: wall-clock times move with it.
    QTest::newRow("zone changed: UTC") << QByteArray("UTC") << "1=2025-06-01 12:00:00"
                                       << "2025-06-01 03:00:00"
                                       << ""
                                       << "2025-06-01 12:00:00";
    // Set during the repeated hour for 20 s later: it waits for the wall clock.
    QTest::newRow("standard time back: set in the repeated hour") << back << "3=2025-06-01 02:30:20"
                                                                  << "2025-06-01 01:30:00"
                                                                  << ""
                                                                  << "2025-06-01 01:30:20";
    // The same case as the row above, with a change between summer and standard time.
    QTest::newRow("summer time end: set in the repeated hour") << berlin << "3=2025-10-26 02:30:20"
                                                               << "2025-10-26 01:30:00"
                                                               << ""
                                                               << "2025-10-26 01:30:20";
    // At +09:00 noon is 03:00 UTC, which is now; under UTC the same registration still waited nine
    // hours.
    QTest::newRow("zone changed: Tokyo") << QByteArray("Asia/Tokyo") << "1=2025-06-01 12:00:00"
                                         << "2025-06-01 03:00:00"
                                         << "1"
                                         << "";
}

void NextDeadlineTest::nextDeadline() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, registrations);
    QFETCH(QString, nowUtc);
    QFETCH(QString, expectedDue);
    QFETCH(QString, expectedNextUtc);
    // Pinned before Starts and Next, so that the index is built and asked under the row's zone.
    const TimeZoneGuard pinned(zone.constData());

    // Registrations without an "@" are placed at the same instant that Next is asked about.
    const Deadline deadline = Starts(registrations, Utc(nowUtc)).Next(Utc(nowUtc));

    QCOMPARE(DueText(deadline.due), expectedDue);
    // An absent next instant becomes an empty text, which equals the empty column.
    QCOMPARE(deadline.next ? UtcText(*deadline.next) : QString(), expectedNextUtc);
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(NextDeadlineTest)
#include "NextDeadlineTest.moc"
