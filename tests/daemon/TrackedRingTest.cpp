// SPDX-License-Identifier: GPL-3.0-or-later
#include "daemon/TrackedRings.h"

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
} // namespace

class TrackedRingTest : public QObject {
    Q_OBJECT

private slots:
    void eachTransitionIsOneLine_data();
    void eachTransitionIsOneLine();
    void recordStaysWhileAnythingIsKnown_data();
    void recordStaysWhileAnythingIsKnown();
    void reapedChildLeavesItsRecord();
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

QTEST_GUILESS_MAIN(TrackedRingTest)
#include "TrackedRingTest.moc"
