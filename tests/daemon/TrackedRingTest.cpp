// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"
#include "DaemonSandbox.h"
#include "daemon/TrackedRings.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr std::uint32_t Handle = 7;

// The daemon's log goes to standard error; while one lives, into a file of the test's.
class CapturedLog {
public:
    CapturedLog() {
        QVERIFY(file.open());
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~CapturedLog() {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QStringList Lines() const {
        QFile written(file.fileName());
        if (!written.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(written.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryFile file;
    int saved = -1;
};

RingState Named(const QString& name) {
    for (int state = int(RingState::None); state <= int(RingState::Done); ++state)
        if (name == QLatin1String(NameOf(RingState(state))))
            return RingState(state);
    qFatal("no state named %s", qPrintable(name));
}

// "registration waiting" or "ring taken": one step of the setter.
void SetStep(TrackedRing& record, const QString& step) {
    const QStringList words = step.split(' ');
    record.Set(words[0] == QLatin1String("ring") ? TrackedRing::File::Ring
                                                 : TrackedRing::File::Registration,
               Named(words[1]));
}

// The transitions a daemon's log names for one handle's registration (ring false) or ring record,
// in order: "waiting -> started".
QStringList TransitionsIn(const QString& log, std::uint32_t handle, bool ring) {
    const QRegularExpression line(
        QStringLiteral("^tindrel-scheduler: %1registration %2: (\\w+ -> \\w+)$")
            .arg(ring ? QStringLiteral("ring of ") : QString())
            .arg(handle),
        QRegularExpression::MultilineOption);
    QStringList transitions;
    for (const QRegularExpressionMatch& match : line.globalMatch(log))
        transitions << match.captured(1);
    return transitions;
}
} // namespace

class TrackedRingTest : public QObject {
    Q_OBJECT

private slots:
    void eachTransitionIsOneLine_data();
    void eachTransitionIsOneLine();
    void recordStaysWhileAnythingIsKnown_data();
    void recordStaysWhileAnythingIsKnown();
    void reapedChildLeavesItsRecord();
    void daemonLogsARingsLifeOnceAStep();
};

void TrackedRingTest::eachTransitionIsOneLine_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");
    const QString prefix = QStringLiteral("tindrel-scheduler: ");
    QTest::newRow("first reading") << QStringList{"registration waiting"}
                                   << QStringList{prefix + "registration 7: none -> waiting"};
    QTest::newRow("the same state again")
        << QStringList{"registration waiting", "registration waiting"}
        << QStringList{prefix + "registration 7: none -> waiting"};
    QTest::newRow("nothing to nothing") << QStringList{"ring none"} << QStringList{};
    QTest::newRow("prepared and dropped")
        << QStringList{"registration waiting", "registration prepared", "registration waiting"}
        << QStringList{prefix + "registration 7: none -> waiting",
                       prefix + "registration 7: waiting -> prepared",
                       prefix + "registration 7: prepared -> waiting"};
    // The ring record's state is its own: a claim ends the registration and starts the ring.
    QTest::newRow("claimed") << QStringList{"registration started", "registration none",
                                            "ring taken", "ring taken", "ring missed"}
                             << QStringList{prefix + "registration 7: none -> started",
                                            prefix + "registration 7: started -> none",
                                            prefix + "ring of registration 7: none -> taken",
                                            prefix + "ring of registration 7: taken -> missed"};
}

void TrackedRingTest::eachTransitionIsOneLine() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    TrackedRing record(Handle);
    CapturedLog log;
    for (const QString& step : steps)
        SetStep(record, step);
    QCOMPARE(log.Lines(), lines);
    const QStringList last = steps.last().split(' ');
    const TrackedRing::File file = last[0] == QLatin1String("ring")
                                       ? TrackedRing::File::Ring
                                       : TrackedRing::File::Registration;
    QCOMPARE(record.State(file), Named(last[1]));
}

// A record is forgotten only when it holds nothing: a fact lost with it would lose a start or a
// count of a ring's ended reminders.
void TrackedRingTest::recordStaysWhileAnythingIsKnown_data() {
    QTest::addColumn<int>("fact");
    QTest::addColumn<bool>("stays");
    QTest::newRow("nothing") << 0 << false;
    QTest::newRow("a waiting registration") << 1 << true;
    QTest::newRow("a missed ring") << 2 << true;
    QTest::newRow("a restart time") << 3 << true;
    QTest::newRow("a ring's restart time") << 4 << true;
    QTest::newRow("an ended taker counted") << 5 << true;
    QTest::newRow("a failed start's reason") << 6 << true;
    QTest::newRow("a start blocked by the lock") << 7 << true;
    QTest::newRow("the instant a program was prepared for") << 8 << true;
}

void TrackedRingTest::recordStaysWhileAnythingIsKnown() {
    QFETCH(int, fact);
    QFETCH(bool, stays);
    TrackedRings records;
    TrackedRing& record = records.Of(Handle);
    CapturedLog log;
    switch (fact) {
    case 1:
        record.Set(TrackedRing::File::Registration, RingState::Waiting);
        break;
    case 2:
        record.Set(TrackedRing::File::Ring, RingState::Missed);
        break;
    case 3:
        record.restartAt = 100;
        break;
    case 4:
        record.ringRestartAt = 100;
        break;
    case 5:
        record.endedTakers = 1;
        break;
    case 6:
        record.launchFailure = "cannot start /nowhere: No such file or directory";
        break;
    case 7:
        record.blocked = TrackedRing::Blocked::StartAgain;
        break;
    case 8:
        record.preparedFor = 100;
        break;
    }
    records.Tidy(Handle);
    QCOMPARE(records.Find(Handle) != nullptr, stays);
}

void TrackedRingTest::reapedChildLeavesItsRecord() {
    TrackedRings records;
    records.AddChild(Handle, 4001, TrackedRing::Purpose::Prepared);
    records.AddChild(Handle, 4002, TrackedRing::Purpose::Registration);
    QVERIFY(records.Find(Handle)->Runs(TrackedRing::Purpose::Registration));
    QVERIFY(!records.Find(Handle)->Runs(TrackedRing::Purpose::Ring));

    const std::optional<TrackedRings::Reaped> reaped = records.TakeChild(4002);
    QVERIFY(reaped);
    QCOMPARE(reaped->handle, Handle);
    QVERIFY(reaped->purpose == TrackedRing::Purpose::Registration);
    QVERIFY(!records.Find(Handle)->Runs(TrackedRing::Purpose::Registration));
    QVERIFY(!records.TakeChild(4002));
    QVERIFY(!records.TakeChild(4003)); // never ours

    records.Tidy(Handle); // the prepared program still runs
    QVERIFY(records.Find(Handle));
    QVERIFY(records.TakeChild(4001));
    records.Tidy(Handle);
    QVERIFY(!records.Find(Handle));
}

// The real daemon, a registration that its program claims and ends: each step of the registration
// is one line, however many store events it reads on the way.
void TrackedRingTest::daemonLogsARingsLifeOnceAStep() {
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t handle = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("life", 2));
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    // The ring record may come and go before the daemon reads it; its end is logged once read.
    QTRY_VERIFY_WITH_TIMEOUT(!sandbox.Store().Exists(handle).Value(), DaemonProcess::WaitMs);
    QVERIFY(daemon.WaitForLog(QStringLiteral("registration %1: started -> none").arg(handle)));
    QCOMPARE(daemon.Stop(), 0);

    const QString log = daemon.Log();
    QCOMPARE(TransitionsIn(log, handle, false),
             (QStringList{"none -> waiting", "waiting -> started", "started -> none"}));
    // Read between the claim's steps, it may be seen started or taken first; whatever was seen,
    // the lines chain from nothing back to nothing.
    QString state = QStringLiteral("none");
    for (const QString& transition : TransitionsIn(log, handle, true)) {
        const QStringList ends = transition.split(QStringLiteral(" -> "));
        QCOMPARE(ends[0], state);
        state = ends[1];
    }
    QCOMPARE(state, QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(TrackedRingTest)
#include "TrackedRingTest.moc"
