// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonSandbox.h"
#include "TimeZoneGuard.h"
#include "registrations/RegistrationCodec.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
enum class Then { Nothing, MarkOther, Update, DaemonStart, NotMarked };

RegistrationTrigger At(std::int64_t seconds) {
    return {"/usr/bin/tindrel", "7", DaemonSandbox::UtcWallTime(DaemonSandbox::Now() + seconds)};
}
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A registration file of tests/data/<folder>, as an earlier release left it in the store.
QString PlaceFixture(DaemonSandbox& sandbox, const char* folder, std::uint32_t handle) {
    if (!sandbox.Store().Cancel(sandbox.CreateOrFail(At(60))).Ok()) // makes the folder
        qFatal("cannot make the store");
    const QString name = QString::number(handle);
    const QString path = sandbox.StoreFolder() + '/' + name;
    if (!QFile::copy(QFINDTESTDATA(QStringLiteral("../data/%1/").arg(folder) + name), path) ||
        !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        qFatal("cannot place %s", qPrintable(path));
    return path;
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
        DaemonSandbox sandbox;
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
                         .MarkStarted(handle, DaemonSandbox::Now(),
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

    // The mark goes into a hidden file of its own: the registration's file stays byte for byte
    // what the previous release wrote and reads (format 1), and that release passes over hidden
    // names. It is made only on a registration that still starts when the daemon placed it and was
    // not started, and counts only while that holds.
    void markLeavesTheRegistrationAsThePreviousReleaseReadsIt() {
        DaemonSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        const std::uint32_t handle = 1192245808;
        const QString path = PlaceFixture(sandbox, "store-format-1", handle);
        const QByteArray written = Content(path);
        const WallTime start{2030, 3, 31, 7, 30, 0};
        QVERIFY(!store.MarkPrepared(handle, {42, 7}, {2030, 3, 31, 7, 31, 0}).Value());
        QVERIFY(store.MarkPrepared(handle, {42, 7}, start).Value());

        QCOMPARE(Content(path), written);
        QCOMPARE(Content(sandbox.StoreFolder() + QStringLiteral("/.prepared-1192245808")),
                 QByteArray("tindrel-prepared 1\nstart 2030-03-31 07:30:00\nprocess 42 7\n"));
        for (const QString& name : QDir(sandbox.StoreFolder()).entryList(QDir::Files))
            QVERIFY2(name == QString::number(handle), qPrintable(name)); // the rest is hidden
        QVERIFY(store.Read(handle).Value()->prepared == std::optional<ProcessStamp>({42, 7}));

        // Moved on: the mark goes, and one left behind (its removal failed) counts no more.
        const QString markPath = sandbox.StoreFolder() + QStringLiteral("/.prepared-1192245808");
        const QByteArray mark = Content(markPath);
        QVERIFY(
            store.Update(handle, {"/usr/bin/tindrel", "waiting one", {2030, 4, 1, 7, 30, 0}}).Ok());
        QVERIFY(!QFile::exists(markPath));
        QFile left(markPath);
        QVERIFY(left.open(QIODevice::WriteOnly) && left.write(mark) == mark.size());
        QVERIFY(left.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        left.close();
        QVERIFY(!store.Read(handle).Value()->prepared);
        QVERIFY(Content(path).startsWith("tindrel-registration 1\n"));
        QVERIFY(store.MarkPrepared(handle, {42, 7}, {2030, 4, 1, 7, 30, 0}).Value());
        QCOMPARE(
            store
                .MarkStarted(handle, DaemonSandbox::Now(), [](const Registration&) { return true; })
                .Value()
                .outcome,
            RegistrationStore::MarkOutcome::Started);
        QVERIFY(!store.Read(handle).Value()->prepared);
        QVERIFY(!QFile::exists(markPath));
        QVERIFY(!store.MarkPrepared(handle, {42, 7}, {2030, 4, 1, 7, 30, 0}).Value());
    }

    // The earlier version kept the mark as a line of the registration (format 2): read as a mark
    // still, and the next write leaves the file in format 1.
    void markLineOfTheEarlierVersionIsRead() {
        DaemonSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        const std::uint32_t handle = 1192245810;
        const QString path = PlaceFixture(sandbox, "store-format-2", handle);
        QVERIFY(store.Read(handle).Value()->prepared == std::optional<ProcessStamp>({42, 7}));
        QCOMPARE(
            store
                .MarkStarted(handle, DaemonSandbox::Now(), [](const Registration&) { return true; })
                .Value()
                .outcome,
            RegistrationStore::MarkOutcome::Started);
        QVERIFY(Content(path).startsWith("tindrel-registration 1\n"));
        QVERIFY(!Content(path).contains("prepared"));
    }
};

QTEST_GUILESS_MAIN(PreparedMarkTest)
#include "PreparedMarkTest.moc"
