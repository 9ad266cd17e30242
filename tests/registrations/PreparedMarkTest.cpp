// SPDX-License-Identifier: GPL-3.0-or-later
#include "SchedulerSandbox.h"
#include "TimeZoneGuard.h"
#include "registrations/RegistrationCodec.h"

#include <QFile>
#include <QtTest>

namespace {
enum class Then { Nothing, MarkOther, Update, DaemonStart, NotMarked };

RegistrationTrigger At(std::int64_t seconds) {
    return {"/usr/bin/tindrel", "7",
            SchedulerSandbox::UtcWallTime(SchedulerSandbox::Now() + seconds)};
}
} // namespace

Q_DECLARE_METATYPE(Then)

// The prepared mark of a registration and the claim of the process it names: that process, and
// only it, takes the ring once the time has come, as long as nothing changed the registration.
class PreparedMarkTest : public QObject {
    Q_OBJECT

private slots:
    void claimOnlyByTheMarkedProcessAtItsTime_data() {
        QTest::addColumn<int>("dueIn"); // seconds
        QTest::addColumn<Then>("then");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("due, marked for this process") << -1 << Then::Nothing << true;
        QTest::newRow("before its time") << 3600 << Then::Nothing << false;
        QTest::newRow("marked for another process") << -1 << Then::MarkOther << false;
        QTest::newRow("changed after the mark") << 3600 << Then::Update << false;
        QTest::newRow("started by the daemon") << -1 << Then::DaemonStart << false;
        QTest::newRow("never marked") << -1 << Then::NotMarked << false;
    }

    void claimOnlyByTheMarkedProcessAtItsTime() {
        QFETCH(int, dueIn);
        QFETCH(Then, then);
        QFETCH(bool, claimed);
        const TimeZoneGuard zone("UTC");
        SchedulerSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        const RegistrationTrigger trigger = At(dueIn);
        const std::uint32_t handle = sandbox.CreateOrFail(trigger);
        const ProcessStamp self = ProcessStamp::Self();
        if (then != Then::NotMarked)
            QVERIFY(store.MarkPrepared(handle, self, trigger.start).Value());
        switch (then) {
        case Then::MarkOther:
            QVERIFY(store.MarkPrepared(handle, {self.pid, self.since + 1}, trigger.start).Value());
            break;
        case Then::Update:
            // A due one is the daemon's to start and no update moves it; a waiting one moves.
            QVERIFY(store.Update(handle, At(7200)).Ok());
            QVERIFY(!store.Read(handle).Value()->prepared);
            break;
        case Then::DaemonStart:
            QCOMPARE(store
                         .MarkStarted(handle, SchedulerSandbox::Now(),
                                      [](const Registration&) { return true; })
                         .Value()
                         .outcome,
                     RegistrationStore::MarkOutcome::Started);
            QVERIFY(!store.Read(handle).Value()->prepared);
            break;
        default:
            break;
        }

        const Result<std::optional<Registration>> claim = store.ClaimPrepared(handle);
        QVERIFY2(claim.Ok(), claim.Message().c_str());
        QCOMPARE(bool(claim.Value()), claimed);
        const std::optional<Registration> ring = store.ReadRing(handle).Value();
        QCOMPARE(bool(ring), claimed);
        if (claimed) {
            QVERIFY(ring->taken == std::optional<ProcessStamp>(self));
            QVERIFY(!ring->prepared);
            QVERIFY(!store.Read(handle).Value());
        } else {
            QVERIFY(store.Read(handle).Value());
        }
    }

    // The mark is a line of the file, kept in format 2, and only on a registration that still
    // starts when the daemon placed it and was not started.
    void markIsWrittenOnlyOnAnUnchangedWaitingRegistration() {
        SchedulerSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        const RegistrationTrigger trigger = At(3600);
        const std::uint32_t handle = sandbox.CreateOrFail(trigger);
        QVERIFY(!store.MarkPrepared(handle, {42, 7}, At(7200).start).Value());
        QVERIFY(store.MarkPrepared(handle, {42, 7}, trigger.start).Value());
        QFile file(sandbox.StoreFolder() + '/' + QString::number(handle));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY2(text.startsWith("tindrel-registration 2\n") && text.contains("\nprepared 42 7\n"),
                 text.constData());
        QVERIFY(store.Read(handle).Value()->prepared == std::optional<ProcessStamp>({42, 7}));
        store.MarkStarted(handle, SchedulerSandbox::Now(),
                          [](const Registration&) { return true; });
        QVERIFY(!store.MarkPrepared(handle, {42, 7}, trigger.start).Value());
    }
};

QTEST_GUILESS_MAIN(PreparedMarkTest)
#include "PreparedMarkTest.moc"
