// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "ProgramHome.h"
#include "TimeZoneGuard.h"
#include "XdoTool.h"
#include "registrations/WallTime.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

namespace {
// The clock goes back this long after the row starts; the Always alarm's first showing is
// FirstShowingAhead seconds after the start, just before the change.
constexpr std::int64_t ChangeAhead = 14;
constexpr std::int64_t FirstShowingAhead = 7;
// A ring started when it should not have been shows within this.
constexpr std::int64_t SettleSeconds = 3;

std::int64_t Now() {
    return std::int64_t(std::time(nullptr));
}

// An instant as zic's until field: "2026 Dec 26 5:40:12u".
QString ZicUntil(std::int64_t instant) {
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const WallTime utc = WallTime::FromNaiveSeconds(instant);
    return QStringLiteral("%1 %2 %3 %4:%5:%6u")
        .arg(utc.year)
        .arg(QLatin1String(Months[utc.month - 1]))
        .arg(utc.day)
        .arg(utc.hour)
        .arg(utc.minute, 2, 10, QLatin1Char('0'))
        .arg(utc.second, 2, 10, QLatin1Char('0'));
}

DateTime WallAt(std::int64_t instant, long offset) {
    return FromWallTime(WallTime::FromNaiveSeconds(instant + offset));
}

bool WaitUntilInstant(std::int64_t instant) {
    while (Now() < instant)
        QTest::qWait(100);
    return true;
}
} // namespace

// The clock goes back for real a few seconds into each row, in a zone made with zic that TZ
// names for the daemon and the program: an Always alarm inside the repeated interval rings at
// its first showing and not at its second, though the program is started during the repeat and
// registers every alarm; an alarm made during the repeat rings at its next showing.
class ClockBackTest : public QObject {
    Q_OBJECT

    QTemporaryDir zones;

    // Compiles the zone; answers its TZ text, empty when zic failed.
    QByteArray Zone(const QString& source) {
        const QString path = zones.filePath(QStringLiteral("live.zi"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        file.write(source.toUtf8());
        file.close();
        QFile::remove(zones.filePath(QStringLiteral("Test/Live")));
        QProcess zic;
        zic.start(QStringLiteral("zic"), {QStringLiteral("-d"), zones.path(), path});
        if (!zic.waitForFinished() || zic.exitCode() != 0)
            return {};
        return ':' + QFile::encodeName(zones.filePath(QStringLiteral("Test/Live")));
    }

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        QProcess zic;
        zic.start(QStringLiteral("zic"), {QStringLiteral("--version")});
        if (!zic.waitForFinished())
            QSKIP("zic, which makes the test zones, is not there");
    }

    void occurrenceRingsOnce_data() {
        QTest::addColumn<QString>("source"); // %1: the change, %2: two hours before it
        QTest::addColumn<int>("before");     // the offsets, in seconds east of UTC
        QTest::addColumn<int>("after");

        // Both sides standard time, 20 s apart, so that the second showing comes in the row.
        QTest::newRow("standard offset back") << QStringLiteral("Zone Test/Live 2:00 - TSA %1\n"
                                                                "               1:59:40 - TSB\n")
                                              << 7200 << 7180;
        // Summer times begun two hours before: shorter than the day either side the daemon
        // looked at, which placed the alarm at its second showing.
        QTest::newRow("summer time end") << QStringLiteral("Zone Test/Live 1:00 - CET %2\n"
                                                           "               1:00 1:00 CEST %1\n"
                                                           "               1:00 - CET\n")
                                         << 7200 << 3600;
        QTest::newRow("2-minute saving") << QStringLiteral("Zone Test/Live 1:00 - CET %2\n"
                                                           "               1:00 0:02 CEST %1\n"
                                                           "               1:00 - CET\n")
                                         << 3720 << 3600;
    }

    void occurrenceRingsOnce() {
        QFETCH(QString, source);
        QFETCH(int, before);
        QFETCH(int, after);
        ProgramHome home;
        QVERIFY(home.Prepare());
        const std::int64_t start = Now();
        const std::int64_t change = start + ChangeAhead;
        const QByteArray zone = Zone(source.arg(ZicUntil(change), ZicUntil(change - 2 * 3600)));
        QVERIFY2(!zone.isEmpty(), "zic failed on the test zone");
        const TimeZoneGuard pinned(zone.constData()); // for the daemon and the program too

        const std::int64_t firstShowing = start + FirstShowingAhead;
        const DateTime due = WallAt(firstShowing, before);
        AlarmTable alarms;
        Alarm daily;
        daily.state = Always;
        daily.name = QStringLiteral("Каждый день");
        daily.time = due;
        alarms.Append(daily);
        QVERIFY(home.WriteAlarms(alarms, due));
        const quint32 handle = alarms[0].handle;
        QVERIFY2(home.StartDaemon(), "logs on standard error");

        QVERIFY2(
            WaitUntil([&] { return !home.StartedPids(handle).isEmpty(); }, int(ChangeAhead) * 1000),
            qPrintable(home.Logs()));
        QVERIFY2(Now() < change, "the first showing started late; the machine is too busy");
        const QString window = home.WaitForReminder(handle);
        QVERIFY2(!window.isEmpty(), qPrintable(home.Logs()));

        // In the repeat, while it rings: a plain start registers every alarm. (Dismissed first,
        // its reminder would go on as the main window, which the start only brings to the front.)
        WaitUntilInstant(change + 1);
        QVERIFY2(home.StartProgram(), qPrintable(home.Logs()));
        const auto registered = home.Store().Read(handle);
        QVERIFY2(registered.Ok() && registered.Value(), registered.Message().c_str());
        QCOMPARE(FromWallTime(registered.Value()->trigger.start), due.AddSpan(1, 0, 0, 0));
        QVERIFY(ProgramHome::Dismiss(home.StartedPids(handle).first(), window));

        // Made during the repeat, for a time it shows again in a few seconds.
        Alarm made;
        made.state = Once;
        made.name = QStringLiteral("Новое");
        made.time = WallAt(Now() + 4, after);
        const quint32 madeHandle = home.Ring(made, made.time, home.SavedAlarms());
        QVERIFY(madeHandle != 0);
        QVERIFY2(!home.WaitForReminder(madeHandle, 10000).isEmpty(), qPrintable(home.Logs()));

        // Where the second showing comes within the row, it passes without a ring.
        const std::int64_t secondShowing = firstShowing + (before - after);
        if (secondShowing - Now() < 60)
            WaitUntilInstant(secondShowing + SettleSeconds);
        QTest::qWait(int(SettleSeconds) * 1000);
        QCOMPARE(home.StartedPids(handle).size(), 1);
        const auto kept = home.Store().Read(handle);
        QVERIFY2(kept.Ok() && kept.Value(), kept.Message().c_str());
        QCOMPARE(FromWallTime(kept.Value()->trigger.start), due.AddSpan(1, 0, 0, 0));
    }
};

QTEST_GUILESS_MAIN(ClockBackTest)
#include "ClockBackTest.moc"
