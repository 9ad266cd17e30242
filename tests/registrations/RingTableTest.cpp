// SPDX-License-Identifier: GPL-3.0-or-later
#include "registrations/RingTable.h"

#include "DaemonSandbox.h"
#include "TimeZoneGuard.h"
#include "registrations/RegistrationCodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using Operation = RingTable::Operation;
using File = RingTable::File;
using Verdict = RingTable::Verdict;

// The one handle all fixtures, file names and store calls share. The create rows need it to be the
// next one given, so they set the store's counter to 4999 first.
constexpr std::uint32_t Handle = 5000;

// Who a record names as its taker or its prepared program.
enum class Who { Nobody, Self, Live, Ended };

// One starting point for a row: the state, the file that holds it, the process its record names
// and whether the ring was shown. The last two stay beside the state because the facts handed to
// the table are worked out from them.
struct Fixture {
    RingState state;
    File file;
    Who who;
    bool shown;
};

// A child that waits on a pipe until it is let go: its stamp is that of a real process, alive
// until then and ended once reaped.
class Child {
public:
    // The child closes its own copy of the write end first: while it held one, its read would
    // never see the end of the pipe and the process would never exit.
    Child() {
        int ends[2];
        if (::pipe(ends) != 0)
            qFatal("pipe: %s", std::strerror(errno));
        pid = ::fork();
        if (pid == 0) {
            ::close(ends[1]);
            char byte;
            // Nothing is ever written, so the read returns 0 once the last write end is closed.
            // Only a signal makes it try again.
            while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ends[0]);
        release = ends[1];
        // Taken while the child is surely still waiting on the pipe, since the start of a process
        // can be looked up only as long as it exists. The stamp is kept after the end, so that a
        // record can name a process that is gone.
        stamp = {std::int64_t(pid), ProcessStamp::StartOf(pid)};
    }
    ~Child() { End(); }
    // Closing the write end lets the child go, and waiting for it reaps it. A second call does
    // nothing, so the destructor may follow an explicit End.
    void End() {
        if (release < 0)
            return;
        ::close(release);
        release = -1;
        ::waitpid(pid, nullptr, 0);
    }
    ProcessStamp stamp;

private:
    pid_t pid = -1;
    // The write end that holds the child back; -1 once it was let go.
    int release = -1;
};

// The stamp a record gets for its named process, or none for Nobody. Ended is true to its name
// only after initTestCase has reaped that child.
std::optional<ProcessStamp> Stamp(Who who, const Child& live, const Child& ended) {
    switch (who) {
    case Who::Self:
        return ProcessStamp::Self();
    case Who::Live:
        return live.stamp;
    case Who::Ended:
        return ended.stamp;
    case Who::Nobody:
        break;
    }
    return std::nullopt;
}

// A wall time so many seconds from now, as UTC writes it: At(-60) is a minute ago, At(3600) an
// hour ahead.
WallTime At(std::int64_t fromNow) {
    return DaemonSandbox::UtcWallTime(DaemonSandbox::Now() + fromNow);
}

// Every record of a test is built from this, so two triggers differ only in their start.
RegistrationTrigger Trigger(const WallTime& start) {
    return {"/usr/bin/tindrel", std::to_string(Handle), start};
}

// The record of a fixture, as the store's own steps leave it in that state.
std::optional<Registration> RecordOf(const Fixture& fixture, const WallTime& start,
                                     const std::optional<ProcessStamp>& named) {
    // Handle and trigger alone make a waiting registration; each state below adds only what sets
    // it apart.
    Registration record{Handle, Trigger(start)};
    record.shown = fixture.shown;
    switch (fixture.state) {
    case RingState::None:
        return std::nullopt;
    case RingState::Parked:
        // Replaces the whole trigger, so the start passed in plays no part for a parked record.
        record.trigger = {"/usr/bin/tindrel", "", {9999, 12, 31, 23, 59, 59}};
        break;
    case RingState::Waiting:
        break;
    case RingState::Prepared:
        record.prepared = named;
        break;
    case RingState::Started:
        record.started = Registration::Started{DaemonSandbox::Now() - 5, 1};
        break;
    case RingState::Taken:
        record.taken = named;
        break;
    // The same fields as Done below. What tells the two apart is the named process: one that lives
    // reads as Answered, one that ended as Done.
    case RingState::Answered:
        record.taken = named;
        record.answered = true;
        break;
    // One record for both states: by a taker that lives it reads as Applying, by one that ended as
    // Chosen.
    case RingState::Chosen:
    case RingState::Applying:
        record.taken = named;
        record.choice = Registration::Choice{false, 1, true};
        break;
    case RingState::Missed:
        record.taken = named;
        // A missed ring comes in two forms: one names a taker that ended and needs no reason, the
        // other has no taker and keeps the reason as text.
        if (!named)
            record.missed = "no display";
        break;
    case RingState::Done:
        record.taken = named;
        record.answered = true;
        break;
    }
    return record;
}

// A failed check here returns from this helper only: the test is marked as failed but its caller
// goes on. Permissions are narrowed to the owner before any text is written.
void WriteFile(const QString& path, const std::string& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(file.write(text.data(), qint64(text.size())), qint64(text.size()));
}

QString NameOf(const DaemonSandbox& sandbox, File file) {
    return sandbox.StoreFolder() + '/' +
           QString::fromStdString(file == File::Ring ? RegistrationCodec::RingName(Handle)
                                                     : RegistrationCodec::HandleName(Handle));
}

// A record as the store keeps it: a prepared mark in its own file, beside the registration's.
void Place(DaemonSandbox& sandbox, File file, const Registration& record) {
    // The registration has to be on disk before the mark, which the store makes for a handle and a
    // start. The start passed below is the record's own, as a mark for another start is refused.
    WriteFile(NameOf(sandbox, file), RegistrationCodec::Encode(record));
    if (record.prepared)
        QVERIFY(
            sandbox.Store().MarkPrepared(Handle, *record.prepared, record.trigger.start).Value());
}

// The state as the store reads it back from disk, not as the test built it. A read that fails ends
// the whole run, because the checks of QtTest return without a value and cannot be used in a
// function that gives one.
RingState StateOn(RegistrationStore& store, File file) {
    const Result<std::optional<Registration>> read =
        file == File::Ring ? store.ReadRing(Handle) : store.Read(Handle);
    if (!read.Ok())
        qFatal("%s", read.Message().c_str());
    return StateOf(read.Value(), file == File::Ring);
}

// What an operation answered, in the terms of the table.
struct Outcome {
    // A refused operation still has this set and tells why in refusal. Update is the exception:
    // its refusal is a failed result, with the reason in message.
    bool ok = false;
    bool changed = false; // its value says it made the change (true, a record, a start)
    std::string refusal;
    std::string message;
};

// A failed result never counts as a change, whatever the caller passes.
template <typename T> Outcome From(const Result<T>& result, bool changed) {
    return {result.Ok(), result.Ok() && changed, result.Refusal(), result.Message()};
}

// For results whose value converts to bool: a plain bool, or an optional that is filled or empty.
// The value is read only after Ok.
template <typename T> Outcome FromBool(const Result<T>& result) {
    return From(result, result.Ok() && bool(result.Value()));
}

// A mark can succeed without starting anything; only the outcome Started counts as a change.
Outcome FromMark(const Result<RegistrationStore::Mark>& result) {
    return From(result,
                result.Ok() && result.Value().outcome == RegistrationStore::MarkOutcome::Started);
}

// Makes the one store call that belongs to the operation. With factHolds false the argument itself
// is bent: Update is given the start the record already has, MarkPrepared another start, and the
// calls that take a predicate get one that says no. The other operations ignore it.
Outcome Run(RegistrationStore& store, Operation operation, const WallTime& start, bool factHolds) {
    const auto all = [](const Registration&) { return true; };
    const auto none = [](const Registration&) { return false; };
    switch (operation) {
    case Operation::Create: {
        const Result<std::uint32_t> created = store.Create(Trigger(start));
        // Success with another number is no change to this handle: when 5000 is in use, the store
        // gives a different one and the row expects just that.
        return From(created, created.Ok() && created.Value() == Handle);
    }
    case Operation::Update: {
        const RegistrationTrigger moved = Trigger(factHolds ? At(7200) : start);
        // The result carries no word on whether anything moved, so the record is read back. It has
        // to hold the new trigger, and the new start has to differ from the old: an update to the
        // same start would otherwise look like a change.
        const Result<Done> updated = store.Update(Handle, moved);
        const std::optional<Registration> now = store.Read(Handle).Value();
        return From(updated, now && now->trigger == moved && !(moved.start == start));
    }
    case Operation::Exists:
        return FromBool(store.Exists(Handle));
    case Operation::Cancel:
        return FromBool(store.Cancel(Handle));
    case Operation::Claim:
        return FromBool(store.Claim(Handle));
    case Operation::MarkPrepared:
        // At(9000) is a start no fixture has, as if the registration had been moved after the
        // caller read it.
        return FromBool(
            store.MarkPrepared(Handle, ProcessStamp::Self(), factHolds ? start : At(9000)));
    case Operation::ClaimPrepared:
        return FromBool(store.ClaimPrepared(Handle));
    case Operation::MarkStarted:
        return FromMark(store.MarkStarted(Handle, DaemonSandbox::Now(), factHolds ? all : none));
    case Operation::MarkRingStarted:
        return FromMark(store.MarkRingStarted(Handle, DaemonSandbox::Now()));
    case Operation::MarkMissed:
        return FromBool(store.MarkMissed(Handle, "no display"));
    case Operation::MarkRingMissed:
        return FromBool(store.MarkRingMissed(Handle, "its reminder ended", factHolds ? all : none));
    case Operation::TakeMissed:
        return FromBool(store.TakeMissed(Handle));
    case Operation::KeepChoice:
        return FromBool(store.KeepChoice(Handle, {false, 1, false}));
    case Operation::TakeChosen:
        return FromBool(store.TakeChosen(Handle));
    case Operation::KeepNotification:
        return FromBool(store.KeepNotification(Handle, 77, ":1.77@bus"));
    case Operation::RingAnswered:
        // Two rows of the table share this call and differ only in the flag.
        return FromBool(store.RingAnswered(Handle, true));
    case Operation::RingUnanswered:
        return FromBool(store.RingAnswered(Handle, false));
    case Operation::RingDone:
        return FromBool(store.RingDone(Handle));
    }
    return {};
}

// The fixtures of each state: a named process that lives is this one or another, one that ended
// is reaped.
const std::vector<Fixture>& Fixtures() {
    // Each row names the state its record really reads as, since the walk checks that before it
    // runs the operation. Combinations that read as another state, such as a ring taken by a
    // process that ended, are left to the extra rows of stateOfReadsEachState_data.
    static const std::vector<Fixture> fixtures{
        {RingState::None, File::Registration, Who::Nobody, false},
        {RingState::Parked, File::Registration, Who::Nobody, false},
        {RingState::Waiting, File::Registration, Who::Nobody, false},
        {RingState::Prepared, File::Registration, Who::Self, false},
        {RingState::Prepared, File::Registration, Who::Live, false},
        {RingState::Started, File::Registration, Who::Nobody, false},
        {RingState::None, File::Ring, Who::Nobody, false},
        {RingState::Started, File::Ring, Who::Nobody, false},
        {RingState::Taken, File::Ring, Who::Self, true},
        {RingState::Taken, File::Ring, Who::Live, true},
        {RingState::Answered, File::Ring, Who::Self, true},
        {RingState::Answered, File::Ring, Who::Live, true},
        {RingState::Chosen, File::Ring, Who::Ended, true},
        {RingState::Applying, File::Ring, Who::Self, true},
        {RingState::Applying, File::Ring, Who::Live, true},
        {RingState::Missed, File::Ring, Who::Nobody, false},
        {RingState::Missed, File::Ring, Who::Ended, true},
        {RingState::Done, File::Ring, Who::Ended, true},
    };
    return fixtures;
}

// The tail of a row's name. It brings its own comma, so a record that names nobody adds nothing,
// and it keeps rows of the same state apart.
const char* WhoText(Who who) {
    switch (who) {
    case Who::Self:
        return ", by this process";
    case Who::Live:
        return ", by another";
    case Who::Ended:
        return ", by one that ended";
    case Who::Nobody:
        break;
    }
    return "";
}

// The words for a single fact bit. They are part of the table in docs/scheduler.md, which is
// compared as text, so a change here needs the same change there.
const char* FactName(unsigned fact) {
    switch (fact) {
    case RingTable::Own:
        return "ours";
    case RingTable::Due:
        return "due";
    case RingTable::Moves:
        return "moved ahead";
    case RingTable::RingKept:
        return "a ring record";
    case RingTable::NoChoiceOfOther:
        return "no choice waits";
    case RingTable::NotShown:
        return "not shown";
    case RingTable::SameStart:
        return "same start";
    case RingTable::CallerSaw:
        return "the caller's";
    }
    return "?";
}

// One cell as the page writes it. A cell that needs only Due and is refused otherwise gives the
// arrow, the name of the state it leaves, then " if due, else no".
QString CellText(const RingTable::Cell& cell, RingState state) {
    switch (cell.verdict) {
    case Verdict::Unset:
        return QString();
    case Verdict::Harmless:
        return QStringLiteral("ok");
    case Verdict::Refused:
        return QStringLiteral("no");
    case Verdict::Accepted:
        break;
    }
    // A cell marked same leaves the record as it was, so the name comes from the column's state
    // and not from leaves.
    QString text = QStringLiteral("→ ") + NameOf(cell.same ? state : cell.leaves);
    QStringList facts;
    // Walks the bits by doubling from 1 up to CallerSaw, so CallerSaw has to stay the highest
    // fact: one above it would be missing from the text.
    for (unsigned fact = 1; fact <= RingTable::CallerSaw; fact <<= 1)
        if (cell.needs & fact)
            facts << FactName(fact);
    if (!facts.isEmpty())
        text += QStringLiteral(" if ") + facts.join(QStringLiteral(", ")) +
                (cell.otherwise == Verdict::Refused ? QStringLiteral(", else no")
                                                    : QStringLiteral(", else ok"));
    return text;
}

// The table as docs/scheduler.md shows it, one line per operation and file.
QStringList Markdown() {
    QStringList header{QStringLiteral("operation"), QStringLiteral("file")};
    for (RingState state : RingTable::States)
        header << NameOf(state);
    QStringList lines{QStringLiteral("| ") + header.join(QStringLiteral(" | ")) +
                      QStringLiteral(" |")};
    // One "---|" for each column of the header, so the separator follows when a state is added.
    lines << QStringLiteral("|") + QStringLiteral("---|").repeated(int(header.size()));
    for (Operation operation : RingTable::Operations)
        for (File file : {File::Registration, File::Ring}) {
            // An operation gets one line or two, depending on which of the files it reads.
            if (!RingTable::Reads(operation, file))
                continue;
            QStringList cells{RingTable::NameOf(operation), file == File::Ring
                                                                ? QStringLiteral("ring record")
                                                                : QStringLiteral("registration")};
            for (RingState state : RingTable::States)
                cells << CellText(RingTable::CellOf(operation, file, state), state);
            // An empty cell leaves two spaces between its bars, and the page has to hold them too,
            // since lines are compared whole.
            lines << QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) +
                         QStringLiteral(" |");
        }
    return lines;
}

// A ring row of an operation that reads the registration first needs one: none, but for the
// missed mark, which turns a started registration into the ring record.
std::optional<RingState> Companion(Operation operation, const Fixture& fixture) {
    // No value means that the registration's file plays no part in the row. A value of
    // RingState::None says something else: the operation does read that file and finds nothing
    // there.
    if (fixture.file != File::Ring || !RingTable::Reads(operation, File::Registration))
        return std::nullopt;
    return operation == Operation::MarkMissed ? RingState::Started : RingState::None;
}
} // namespace

// Names in the failure messages, found by the comparisons through argument-dependent lookup.
char* toString(const RingState& state) {
    // QtTest frees the text with delete[], so it has to be a copy made by qstrdup and not the name
    // itself.
    return qstrdup(NameOf(state));
}

// The columns of the data tables keep their values as QVariant, which needs these types declared.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(File)
Q_DECLARE_METATYPE(RingState)
Q_DECLARE_METATYPE(Who)

// The ring's table walked on real files: every operation on a record in every state it can be in,
// through the store, answers and leaves what the table says.
class RingTableTest : public QObject {
    Q_OBJECT

private slots:
    // Both children start alive. This one is reaped before the first row, so that its stamp names
    // a process that is gone.
    void initTestCase() { ended.End(); }

    void tableCoversEveryPair() {
        std::set<std::string> operationNames;
        for (Operation operation : RingTable::Operations) {
            // An insert that finds the name there already gives false. Names have to be unique
            // because they label the rows of the page and of the tests.
            QVERIFY(operationNames.insert(RingTable::NameOf(operation)).second);
            QVERIFY(RingTable::Reads(operation, File::Registration) ||
                    RingTable::Reads(operation, File::Ring));
            for (File file : {File::Registration, File::Ring})
                for (RingState state : RingTable::States) {
                    // Checked both ways: a cell is set exactly when the operation reads the file
                    // and the file can hold the state. A forgotten cell fails, and so does one set
                    // for a pair that cannot occur.
                    const bool set =
                        RingTable::CellOf(operation, file, state).verdict != Verdict::Unset;
                    QCOMPARE(set,
                             RingTable::Reads(operation, file) && RingTable::Holds(file, state));
                }
        }
        std::set<std::string> stateNames;
        for (RingState state : RingTable::States) {
            QVERIFY(stateNames.insert(NameOf(state)).second);
            // A state that neither file can hold would be a column without a single set cell.
            QVERIFY(RingTable::Holds(File::Registration, state) ||
                    RingTable::Holds(File::Ring, state));
        }
    }

    // The page that users and the next developer read shows this table, with these names.
    void docsShowTheTable() {
        QFile page(QStringLiteral(TINDREL_SCHEDULER_DOCS));
        QVERIFY(page.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(page.readAll()).split('\n');
        const QStringList table = Markdown();
        // The header line marks where the table starts on the page. indexOf gives -1 when it is
        // absent, and the comparison is then not tried.
        const qsizetype first = lines.indexOf(table.first());
        const bool shown = first >= 0 && lines.mid(first, table.size()) == table;
        // Prints the expected lines unquoted, so that they can be pasted into the page as they
        // are.
        if (!shown)
            for (const QString& line : table)
                qInfo().noquote() << line;
        QVERIFY2(shown, "docs/scheduler.md should hold the table above");
    }

    // Here state says how the record is built and reads what the store should make of it. For the
    // fixtures both are the same; the rows added by hand are those where the named process turns
    // one into the other.
    void stateOfReadsEachState_data() {
        QTest::addColumn<RingState>("state");
        QTest::addColumn<File>("file");
        QTest::addColumn<Who>("who");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<RingState>("reads");
        for (const Fixture& fixture : Fixtures())
            QTest::addRow("%s %s%s", fixture.file == File::Ring ? "ring" : "registration",
                          NameOf(fixture.state), WhoText(fixture.who))
                << fixture.state << fixture.file << fixture.who << fixture.shown << fixture.state;
        // A mark or a taker that ended is no more than what is left without it.
        QTest::newRow("registration prepared, by one that ended")
            << RingState::Prepared << File::Registration << Who::Ended << false
            << RingState::Waiting;
        // Chosen and Applying are built from the same fields, so a taker that still lives makes
        // this one Applying.
        QTest::newRow("ring chosen, by this process")
            << RingState::Chosen << File::Ring << Who::Self << true << RingState::Applying;
        QTest::newRow("ring taken, by one that ended")
            << RingState::Taken << File::Ring << Who::Ended << true << RingState::Missed;
        QTest::newRow("ring answered, by one that ended")
            << RingState::Answered << File::Ring << Who::Ended << true << RingState::Done;
    }

    void stateOfReadsEachState() {
        QFETCH(RingState, state);
        QFETCH(File, file);
        QFETCH(Who, who);
        QFETCH(bool, shown);
        QFETCH(RingState, reads);
        DaemonSandbox sandbox;
        // Creating a registration and cancelling it leaves an empty store folder behind, which
        // WriteFile needs.
        QVERIFY(sandbox.Store().Cancel(sandbox.CreateOrFail(Trigger(At(60)))).Ok());
        const std::optional<Registration> record =
            RecordOf({state, file, who, shown}, At(60), Stamp(who, live, ended));
        // The state None has no record, and so no file is written for it.
        if (record)
            Place(sandbox, file, *record);
        QCOMPARE(StateOn(sandbox.Store(), file), reads);
    }

    void everyOperationInEveryState_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<RingState>("state");
        QTest::addColumn<File>("file");
        QTest::addColumn<Who>("who");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("due");       // the record's start time has come
        QTest::addColumn<bool>("factHolds"); // the fact the operation is given or finds holds
        for (Operation operation : RingTable::Operations)
            for (const Fixture& fixture : Fixtures()) {
                // Companion is asked only whether it has a value, and RingState::None inside it
                // counts as one. For an operation that reads both files, an empty ring beside an
                // empty registration is the same empty store twice. The missed mark keeps its row,
                // as its companion is a started registration.
                if (!RingTable::Reads(operation, fixture.file) ||
                    (fixture.state == RingState::None && Companion(operation, fixture) &&
                     operation != Operation::MarkMissed))
                    continue; // that pair is the registration's row
                // An update moves one that waits for its time; every other operation meets one
                // that is due.
                const bool due = operation != Operation::Update;
                QTest::addRow("%s: %s %s%s", RingTable::NameOf(operation),
                              fixture.file == File::Ring ? "ring" : "registration",
                              NameOf(fixture.state), WhoText(fixture.who))
                    << operation << fixture.state << fixture.file << fixture.who << fixture.shown
                    << due << true;
            }
        // The facts besides the state that an acceptance needs.
        QTest::newRow("update: registration waiting, its time has come")
            << Operation::Update << RingState::Waiting << File::Registration << Who::Nobody << false
            << true << true;
        // The record is not due, so the only thing wrong with this update is that the start stays
        // the same.
        QTest::newRow("update: registration prepared, moved to where it is")
            << Operation::Update << RingState::Prepared << File::Registration << Who::Self << false
            << false << false;
        // The start is an hour ahead here, and the store finds that out from the clock: no
        // argument of the call says so.
        QTest::newRow("claim prepared: registration prepared, before its time")
            << Operation::ClaimPrepared << RingState::Prepared << File::Registration << Who::Self
            << false << false << true;
        QTest::newRow("mark prepared: registration waiting, moved since")
            << Operation::MarkPrepared << RingState::Waiting << File::Registration << Who::Nobody
            << false << true << false;
        // The start has passed, but the predicate given to the store says no, and that alone
        // decides.
        QTest::newRow("mark started: registration waiting, not due for the daemon")
            << Operation::MarkStarted << RingState::Waiting << File::Registration << Who::Nobody
            << false << true << false;
        QTest::newRow("mark the ring missed: ring taken, not the taker the daemon saw")
            << Operation::MarkRingMissed << RingState::Taken << File::Ring << Who::Self << true
            << true << false;
    }

    void everyOperationInEveryState() {
        QFETCH(Operation, operation);
        QFETCH(RingState, state);
        QFETCH(File, file);
        QFETCH(Who, who);
        QFETCH(bool, shown);
        QFETCH(bool, due);
        QFETCH(bool, factHolds);
        // A record's start is a wall time without a zone. At() writes UTC, so the process has to
        // read it as UTC too, or the minute and the hour below would shift by the machine's
        // offset.
        const TimeZoneGuard zone("UTC");
        DaemonSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        QVERIFY(store.Cancel(sandbox.CreateOrFail(Trigger(At(60)))).Ok()); // makes the folder
        const WallTime start = At(due ? -60 : 3600);
        const Fixture fixture{state, file, who, shown};
        const std::optional<Registration> record =
            RecordOf(fixture, start, Stamp(who, live, ended));
        if (record)
            Place(sandbox, file, *record);
        const std::optional<RingState> companion = Companion(operation, fixture);
        // Only a started companion needs a file. For None, the registration's absence is already
        // what the operation should find.
        if (companion == RingState::Started)
            WriteFile(
                NameOf(sandbox, File::Registration),
                RegistrationCodec::Encode(*RecordOf(
                    {*companion, File::Registration, Who::Nobody, false}, start, std::nullopt)));
        if (operation == Operation::Create) {
            // The next handle given is this one, unless the table skips it.
            QFile lock(sandbox.StoreFolder() + QStringLiteral("/.lock"));
            QVERIFY(lock.open(QIODevice::ReadWrite));
            // The handle given last, as ten digits and a newline: "0000004999" makes 5000 the
            // next.
            QVERIFY(lock.write(QByteArray::number(Handle - 1).rightJustified(10, '0') + '\n') > 0);
        }
        // Checked before the operation runs, so that a fixture built wrongly is not taken for a
        // fault of the operation.
        QCOMPARE(StateOn(store, file), state);

        // All facts start as true but Own, and each one the set-up makes untrue is cleared below.
        // A fact added to the table therefore counts as true here until a line clears it.
        unsigned holds = ~0u & ~RingTable::Own;
        if (who == Who::Self)
            holds |= RingTable::Own;
        // One flag stands for whichever of these facts the operation is given, so they are cleared
        // together.
        if (!factHolds)
            holds &=
                ~(RingTable::Moves | RingTable::SameStart | RingTable::Due | RingTable::CallerSaw);
        if (operation == Operation::ClaimPrepared && !due)
            holds &= ~RingTable::Due;
        // Run asks for a start two hours ahead, yet a record whose own time has come cannot be
        // moved any more.
        if (operation == Operation::Update && due)
            holds &= ~RingTable::Moves;
        // A registration row sets up no ring record beside it.
        if (file == File::Registration)
            holds &= ~RingTable::RingKept;
        if (shown)
            holds &= ~RingTable::NotShown;
        // A choice of this process is not another's. Chosen by one that ended and Applying by
        // another that lives both are.
        if ((state == RingState::Chosen || state == RingState::Applying) && who != Who::Self)
            holds &= ~RingTable::NoChoiceOfOther;
        const RingTable::Decision expected = RingTable::Decide(operation, file, state, holds);

        const Outcome outcome = Run(store, operation, start, factHolds);
        const bool refusedAsFailure = operation == Operation::Update;
        switch (expected.verdict) {
        case Verdict::Accepted:
            // An accepted operation has to report its change, with one exception: when the missed
            // mark leaves no record at all, it answers that it marked nothing. Cancel also leaves
            // none, but does report the change.
            QVERIFY2(outcome.ok, outcome.message.c_str());
            // A done ring is removed, not marked missed.
            QCOMPARE(outcome.changed,
                     expected.leaves != RingState::None || operation != Operation::MarkRingMissed);
            QCOMPARE(outcome.refusal, std::string());
            break;
        case Verdict::Harmless:
            QVERIFY2(outcome.ok, outcome.message.c_str());
            // Exists changes nothing; its answer is carried in the same field, so it is true for
            // any state but None.
            QCOMPARE(outcome.changed, operation == Operation::Exists && state != RingState::None);
            QCOMPARE(outcome.refusal, std::string());
            break;
        case Verdict::Refused: {
            QVERIFY(!outcome.changed);
            // Update gives its reason as the message of a failed result, the others as the refusal
            // of a good one.
            const std::string& why = refusedAsFailure ? outcome.message : outcome.refusal;
            QCOMPARE(outcome.ok, !refusedAsFailure);
            // A new handle skips one in use, and needs no reason.
            if (operation != Operation::Create)
                QVERIFY2(QString::fromStdString(why).contains(
                             QStringLiteral("registration %1").arg(Handle)),
                         why.c_str());
            break;
        }
        case Verdict::Unset:
            QFAIL("a state the file cannot be in");
        }
        // Read from disk again through the store: what an operation answers and what it leaves are
        // checked apart from each other.
        QCOMPARE(StateOn(store, file), expected.leaves);
        // A claim of the registration leaves its ring record taken by this process.
        if (file == File::Registration && expected.verdict == Verdict::Accepted &&
            (operation == Operation::Claim || operation == Operation::ClaimPrepared))
            QCOMPARE(StateOn(store, File::Ring), RingState::Taken);
    }

    void cleanupTestCase() { live.End(); }

private:
    // The order of these two matters. The child forked second inherits the write end that holds
    // the first one back, so the first can end only after the second is gone. initTestCase ends
    // the second before anything else; declared the other way round, its wait would never return.
    Child live;
    Child ended;
};

QTEST_GUILESS_MAIN(RingTableTest)
#include "RingTableTest.moc"
