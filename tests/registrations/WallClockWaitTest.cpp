// SPDX-License-Identifier: GPL-3.0-or-later
#include "registrations/WallClockWait.h"

#include "TimeZoneGuard.h"
#include "WaitUntil.h"
#include "registrations/RealTime.h"
#include "registrations/SystemTimeZone.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <sys/inotify.h>

namespace {
// What a row does to the store folder, or to the file 42 in it, once the watch is set.
enum class Change { Written, RenamedIn, Removed, ModeChanged, FolderRemoved };
// The ways the zone file changes: a new file renamed over it, new content in the same file, or a
// rename over the file its link leads to.
enum class ZoneChange { Renamed, WrittenOver, LinkTargetRenamed };

// What came until `done` holds for it, as a poll loop takes it, or the test's wait is up.
WallClockWait::Events TakeUntil(WallClockWait& wait,
                                const std::function<bool(const WallClockWait::Events&)>& done) {
    // Each Take gives only what came since the last one, so flags are joined and store events
    // appended until `done` accepts the sum. A failure ends the loop at once.
    WallClockWait::Events all;
    // Measured on the steady clock, so a change of the wall clock neither cuts the wait short nor
    // draws it out.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TestWaitMs);
    while (!done(all) && all.failure.empty() && std::chrono::steady_clock::now() < end) {
        // Wakes after 100 ms at the latest, so that the end of the wait is noticed even when
        // nothing comes.
        pollfd source{wait.Fd(), POLLIN, 0};
        ::poll(&source, 1, 100);
        const WallClockWait::Events events = wait.Take();
        all.due = all.due || events.due;
        all.clockSet = all.clockSet || events.clockSet;
        all.zoneChanged = all.zoneChanged || events.zoneChanged;
        all.store.insert(all.store.end(), events.store.begin(), events.store.end());
        all.failure = events.failure;
    }
    return all;
}

// One shared bit is enough to match, so a mask of ~0u finds an event of any kind under that name.
// An empty name stands for the folder itself.
bool Has(const WallClockWait::Events& events, const std::string& name, std::uint32_t mask) {
    return std::any_of(events.store.begin(), events.store.end(), [&](const auto& event) {
        return event.name == name && (event.mask & mask);
    });
}

// The copy is made beside the target and then renamed over it, so the name never goes missing and
// never shows half a file. A leftover copy is removed first, since QFile::copy does not overwrite,
// and std::rename is used because QFile::rename refuses a target that exists.
bool Replace(const QString& target, const QString& zone) {
    const QString replacement = target + QStringLiteral(".new");
    QFile::remove(replacement);
    return QFile::copy(QStringLiteral("/usr/share/zoneinfo/") + zone, replacement) &&
           std::rename(QFile::encodeName(replacement).constData(),
                       QFile::encodeName(target).constData()) == 0;
}

// Opening for writing empties the file and keeps it the same one, where Replace puts another file
// under the name.
bool WriteOver(const QString& target, const QString& zone) {
    QFile source(QStringLiteral("/usr/share/zoneinfo/") + zone);
    QFile file(target);
    return source.open(QIODevice::ReadOnly) && file.open(QIODevice::WriteOnly) &&
           file.write(source.readAll()) > 0;
}
} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(ZoneChange)

// The one wait on the wall clock of the daemon and a prepared reminder, on real timers and real
// files. A clock set is not made here: it would set the machine's clock.
class WallClockWaitTest : public QObject {
    Q_OBJECT

private slots:
    void reportsTheInstantOnceItCame_data() {
        QTest::addColumn<int>("earlier"); // seconds from now of an arming it replaces; 0: none
        QTest::addColumn<int>("at");      // seconds from now
        QTest::newRow("the next second") << 0 << 1;
        QTest::newRow("passed already") << 0 << -5;
        QTest::newRow("armed again, nearer") << 3600 << 1;
    }

    void reportsTheInstantOnceItCame() {
        QFETCH(int, earlier);
        QFETCH(int, at);
        Result<WallClockWait> opened = WallClockWait::OnRealTime();
        QVERIFY2(opened.Ok(), opened.Message().c_str());
        WallClockWait& wait = opened.Value();
        // An hour ahead, to be replaced by the arming below: if the first one stayed in force, the
        // instant would not come within the test's wait.
        if (earlier != 0)
            QVERIFY(wait.Arm(RealTimeSeconds() + earlier));
        const std::int64_t instant = RealTimeSeconds() + at;
        QVERIFY(wait.Arm(instant));
        WallClockWait::Events events;
        // Waits in steps of 100 ms; events keeps the answer of the last step, the one in which the
        // instant came.
        QVERIFY(WaitUntil([&] { return (events = wait.Wait(100)).due; }));
        QVERIFY(RealTimeSeconds() >= instant);
        QVERIFY(!events.clockSet && !events.zoneChanged && events.failure.empty());
        // Read once: a poll loop would spin on a wake that stays readable.
        pollfd source{wait.Fd(), POLLIN, 0};
        // With no time to wait, poll gives 0 when nothing is left to read.
        QCOMPARE(::poll(&source, 1, 0), 0);
        QVERIFY(!wait.Take().TimerEnded());
    }

    void disarmedReportsNothing() {
        Result<WallClockWait> opened = WallClockWait::OnRealTime();
        QVERIFY(opened.Ok());
        WallClockWait& wait = opened.Value();
        QVERIFY(wait.Arm(RealTimeSeconds() + 1));
        QVERIFY(wait.Arm(std::nullopt));
        // Runs 1.5 seconds past the instant armed above, so a timer that was still set would show.
        const WallClockWait::Events events = wait.Wait(2500);
        QVERIFY(!events.TimerEnded() && events.store.empty() && events.failure.empty());
    }

    void namesTheStoresEvents_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("name"); // empty: the folder itself
        QTest::addColumn<unsigned>("mask");
        QTest::newRow("written") << Change::Written << QStringLiteral("42")
                                 << unsigned(IN_CLOSE_WRITE);
        QTest::newRow("renamed in")
            << Change::RenamedIn << QStringLiteral("42") << unsigned(IN_MOVED_TO);
        QTest::newRow("removed") << Change::Removed << QStringLiteral("42") << unsigned(IN_DELETE);
        QTest::newRow("its mode changed")
            << Change::ModeChanged << QStringLiteral("42") << unsigned(IN_ATTRIB);
        // The kernel reports the end of a watched folder without a file name, hence the empty one.
        QTest::newRow("the folder removed")
            << Change::FolderRemoved << QString() << unsigned(IN_DELETE_SELF);
    }

    void namesTheStoresEvents() {
        QFETCH(Change, change);
        QFETCH(QString, name);
        QFETCH(unsigned, mask);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("store"));
        const QString file = folder + QStringLiteral("/42");
        QVERIFY(QDir().mkpath(folder));
        // These changes need a file to act on. It is made before the watch starts, so its own
        // creation is not among the events.
        if (change != Change::Written && change != Change::RenamedIn)
            QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        Result<WallClockWait> opened = WallClockWait::OnRealTime();
        QVERIFY(opened.Ok());
        WallClockWait& wait = opened.Value();
        const Result<Done> watched = wait.WatchStore(QFile::encodeName(folder).toStdString());
        QVERIFY2(watched.Ok(), watched.Message().c_str());
        switch (change) {
        case Change::Written:
            // The temporary QFile is closed at the end of the statement, and that close is what
            // IN_CLOSE_WRITE reports.
            QVERIFY(QFile(file).open(QIODevice::WriteOnly));
            break;
        case Change::RenamedIn:
            // Made outside the watched folder, so the folder sees only the move and no write.
            QVERIFY(QFile(home.filePath(QStringLiteral("new"))).open(QIODevice::WriteOnly));
            QVERIFY(QFile::rename(home.filePath(QStringLiteral("new")), file));
            break;
        case Change::Removed:
            QVERIFY(QFile::remove(file));
            break;
        case Change::ModeChanged:
            QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
            break;
        case Change::FolderRemoved:
            QVERIFY(QDir(folder).removeRecursively());
            break;
        }
        const std::string expected = QFile::encodeName(name).toStdString();
        const WallClockWait::Events events =
            TakeUntil(wait, [&](const auto& all) { return Has(all, expected, mask); });
        QVERIFY2(Has(events, expected, mask), qPrintable(name));
        // No timer was armed and no zone is watched, so a change in the store must not look like
        // either.
        QVERIFY(!events.TimerEnded() && !events.zoneChanged);
    }

    // The store watched anew stops telling the old folder's events.
    void watchesOneStoreAtATime() {
        QTemporaryDir first;
        QTemporaryDir second;
        Result<WallClockWait> opened = WallClockWait::OnRealTime();
        QVERIFY(opened.Ok());
        WallClockWait& wait = opened.Value();
        QVERIFY(wait.WatchStore(QFile::encodeName(first.path()).toStdString()).Ok());
        QVERIFY(wait.WatchStore(QFile::encodeName(second.path()).toStdString()).Ok());
        // Written before the other file: a watch still on the first folder would have had its
        // event by the time that of "2" arrives, which is what makes its absence below mean
        // something.
        QVERIFY(QFile(first.filePath(QStringLiteral("1"))).open(QIODevice::WriteOnly));
        QVERIFY(QFile(second.filePath(QStringLiteral("2"))).open(QIODevice::WriteOnly));
        const WallClockWait::Events events =
            TakeUntil(wait, [](const auto& all) { return Has(all, "2", IN_CLOSE_WRITE); });
        QVERIFY(Has(events, "2", IN_CLOSE_WRITE));
        QVERIFY(!Has(events, "1", ~0u));
    }

    void refusesAStoreThatIsNoFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("a symbolic link to a folder") << QStringLiteral("link");
        QTest::newRow("a file") << QStringLiteral("file");
    }

    void refusesAStoreThatIsNoFolder() {
        QFETCH(QString, kind);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("store"));
        // The link leads to a folder that does exist, so it is the link itself that has to be
        // refused.
        if (kind == QStringLiteral("link"))
            QVERIFY(QFile::link(home.path(), path));
        if (kind == QStringLiteral("file"))
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        Result<WallClockWait> opened = WallClockWait::OnRealTime();
        QVERIFY(opened.Ok());
        const std::string folder = QFile::encodeName(path).toStdString();
        const Result<Done> watched = opened.Value().WatchStore(folder);
        QVERIFY(!watched.Ok());
        // The message has to name the path, so that a reader of it knows which folder was meant.
        QVERIFY2(watched.Message().find(folder) != std::string::npos, watched.Message().c_str());
    }

    void readsTheZoneAgainOnEveryChange_data() {
        QTest::addColumn<ZoneChange>("change");
        QTest::newRow("replaced by a rename") << ZoneChange::Renamed;
        QTest::newRow("written over in place") << ZoneChange::WrittenOver;
        QTest::newRow("its link's target replaced") << ZoneChange::LinkTargetRenamed;
    }

    void readsTheZoneAgainOnEveryChange() {
        QFETCH(ZoneChange, change);
        if (!QFile::exists(QStringLiteral("/usr/share/zoneinfo/Etc/GMT-1")))
            QSKIP("the zone files this test swaps are not installed");
        QTemporaryDir home;
        // The link and the file it leads to get a folder each, so in the link row nothing changes
        // in the folder of the watched name.
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("zone"))));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("rules"))));
        const QString named = home.filePath(QStringLiteral("zone/localtime"));
        // The file that is really changed: the link's target in the link row, the named file
        // itself in the others.
        const QString rules = change == ZoneChange::LinkTargetRenamed
                                  ? home.filePath(QStringLiteral("rules/Live"))
                                  : named;
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/zoneinfo/UTC"), rules));
        if (rules != named)
            QVERIFY(QFile::link(rules, named));
        // A leading colon makes the C library take the rest of TZ as the path of a zone file.
        const TimeZoneGuard zone(QFile::encodeName(QLatin1Char(':') + named).constData());
        Result<WallClockWait> opened = WallClockWait::OnRealTime();
        QVERIFY(opened.Ok());
        WallClockWait& wait = opened.Value();
        QVERIFY(wait.WatchZone().empty());
        // There and back: the second change is seen by the watch made again after the first.
        for (const auto& [to, offset] : {std::pair{"Etc/GMT-1", 3600L}, std::pair{"UTC", 0L}}) {
            QVERIFY(change == ZoneChange::WrittenOver ? WriteOver(rules, QString::fromLatin1(to))
                                                      : Replace(rules, QString::fromLatin1(to)));
            const WallClockWait::Events events =
                TakeUntil(wait, [](const auto& all) { return all.zoneChanged; });
            QVERIFY2(events.zoneChanged, to);
            QVERIFY(events.problems.empty());
            // A zone object made after the event has to give the new file's offset, not one kept
            // from before the change.
            QCOMPARE(SystemTimeZone().OffsetAt(RealTimeSeconds()), offset);
        }
    }
};

QTEST_GUILESS_MAIN(WallClockWaitTest)
#include "WallClockWaitTest.moc"
