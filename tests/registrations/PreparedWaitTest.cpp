// SPDX-License-Identifier: GPL-3.0-or-later
#include "registrations/PreparedWait.h"

#include "DaemonSandbox.h"
#include "TimeZoneGuard.h"
#include "WaitUntil.h"
#include "registrations/NextDeadline.h"
#include "registrations/RealTime.h"
#include "registrations/SystemTimeZone.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <future>

namespace {
// What is done to the store between the mark and the due time. Nothing and OtherCreated leave the
// waited-for registration alone; the other values change that one.
enum class During { Nothing, OtherCreated, Moved, Cancelled, DaemonStarted, MarkedOther };

// Seconds from creation to the ring. The wait must be seen watching and the change made within
// them, and each row that rings lasts about this long.
constexpr int LeadS = 5;

RegistrationTrigger At(std::int64_t seconds) {
    // The wall time is computed in UTC, so it names the intended instant only while a
    // TimeZoneGuard holds the zone at UTC.
    return {"/usr/bin/tindrel", "7", DaemonSandbox::UtcWallTime(DaemonSandbox::Now() + seconds)};
}

// The wait watches the store once this process holds an inotify descriptor with a watch: a change
// from then on reaches it as an event or in its second look.
bool Watching() {
    // The wait runs on a thread of this process, so its descriptors are listed here too.
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    for (const QString& name : descriptors.entryList(QDir::NoDotAndDotDot | QDir::System)) {
        if (!QFile::symLinkTarget(descriptors.filePath(name)).contains(QStringLiteral("inotify")))
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + name);
        // An inotify descriptor without a watch has no such line in its fdinfo, so the descriptor
        // alone does not count yet.
        if (info.open(QIODevice::ReadOnly) && info.readAll().contains("inotify wd:"))
            return true;
    }
    return false;
}
} // namespace

Q_DECLARE_METATYPE(During)

// A reminder started before its registration's time waits for it on the real store: it rings at
// the time of the registration as it was, and ends without a ring once anything else owns it.
class PreparedWaitTest : public QObject {
    Q_OBJECT

private slots:
    void ringsOnlyWhatStayedItsOwn_data() {
        QTest::addColumn<During>("during");
        // Added to the instant given to PreparedWait. With 60 the wait expects a time one minute
        // after the one the store's registration yields, and must end without a ring.
        QTest::addColumn<int>("placedOff"); // seconds between the daemon's placing and the store's
        QTest::addColumn<bool>("due");
        QTest::newRow("unchanged") << During::Nothing << 0 << true;
        QTest::newRow("another registration created") << During::OtherCreated << 0 << true;
        QTest::newRow("moved during the lead") << During::Moved << 0 << false;
        QTest::newRow("cancelled during the lead") << During::Cancelled << 0 << false;
        QTest::newRow("started by the daemon") << During::DaemonStarted << 0 << false;
        QTest::newRow("marked for another process") << During::MarkedOther << 0 << false;
        QTest::newRow("placed elsewhere than prepared for") << During::Nothing << 60 << false;
    }

    void ringsOnlyWhatStayedItsOwn() {
        QFETCH(During, during);
        QFETCH(int, placedOff);
        QFETCH(bool, due);
        const TimeZoneGuard zone("UTC");
        DaemonSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        const RegistrationTrigger trigger = At(LeadS);
        const std::uint32_t handle = sandbox.CreateOrFail(trigger);
        const ProcessStamp self = ProcessStamp::Self();
        QVERIFY(store.MarkPrepared(handle, self, trigger.start).Value());
        const std::int64_t instant =
            StartInstant(trigger.start, SystemTimeZone(), DaemonSandbox::Now());
        // A second store object on the same folder, so the changes made below through the first
        // one reach the wait through the files.
        const RegistrationStore waiting(QFile::encodeName(sandbox.StoreFolder()).toStdString());
        // The async policy forces a thread; a deferred call would not start before get() and would
        // see no change as it happens. If a check returns early, the future's destructor still
        // joins the thread before the captured locals go.
        std::future<bool> waited = std::async(std::launch::async, [&] {
            return PreparedWait(waiting, handle, instant + placedOff).UntilDue();
        });
        // A wait that refuses at once may end before a watch is seen, so a finished future ends
        // this loop as well.
        QVERIFY(WaitUntil([&] {
            return Watching() ||
                   waited.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        switch (during) {
        case During::Nothing:
            break;
        case During::OtherCreated:
            sandbox.CreateOrFail(At(3600));
            break;
        case During::Moved:
            QVERIFY(store.Update(handle, At(7200)).Ok());
            break;
        case During::Cancelled:
            QVERIFY(store.Cancel(handle).Value());
            break;
        case During::DaemonStarted:
            QCOMPARE(store
                         .MarkStarted(handle, DaemonSandbox::Now(),
                                      [](const Registration&) { return true; })
                         .Value()
                         .outcome,
                     RegistrationStore::MarkOutcome::Started);
            break;
        case During::MarkedOther:
            // The same pid with another start stamp is another process: a pid alone can be reused.
            QVERIFY(store.MarkPrepared(handle, {self.pid, self.since + 1}, trigger.start).Value());
            break;
        }
        QCOMPARE(waited.get(), due);
        if (due)
            QVERIFY(RealTimeSeconds() >= instant);
    }
};

QTEST_GUILESS_MAIN(PreparedWaitTest)
#include "PreparedWaitTest.moc"
