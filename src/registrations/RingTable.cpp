// SPDX-License-Identifier: GPL-3.0-or-later
#include "RingTable.h"

#include <unistd.h>

namespace {
using Operation = RingTable::Operation;
using File = RingTable::File;
using Verdict = RingTable::Verdict;
using Cell = RingTable::Cell;
using State = RingState;

// Its verdict is Unset, which Complete() demands for just these cells. CellOf also answers it for
// an operation that has no row for the file.
constexpr Cell Nil{}; // the file never holds this state

// `needs` is a set of fact bits that must all hold for the acceptance to stand; when one is
// lacking, Decide answers `otherwise` instead. By default that is Harmless: MarkStarted on a
// waiting registration that is not Due succeeds and changes nothing. Rows whose caller must hear
// the reason pass Refused.
constexpr Cell Accept(State leaves, unsigned needs = RingTable::NoFact,
                      Verdict otherwise = Verdict::Harmless) {
    // The false is `same`: the state after the operation is `leaves`, where State::None means that
    // the file is gone.
    return {Verdict::Accepted, leaves, false, needs, otherwise};
}
// Accepted, and the file keeps its state: the change lets the rest of the operation through, or
// changes what the state does not name.
constexpr Cell Keep(unsigned needs = RingTable::NoFact, Verdict otherwise = Verdict::Harmless) {
    // With `same` true the State::None beside it is only a filler, and Decide puts the state it
    // found in its place. RingAnswered on an Applying ring is such a case: the kept choice still
    // decides the state, whatever `answered` says.
    return {Verdict::Accepted, State::None, true, needs, otherwise};
}
// Harmless and Refuse both leave the file as it is. They differ in what the caller learns:
// Harmless is a plain success, Refuse comes with a reason. Neither has needs, as Decide looks at
// facts only for accepted cells.
constexpr Cell Harmless{Verdict::Harmless, State::None, true};
constexpr Cell Refuse{Verdict::Refused, State::None, true};

// Short names that keep the rows below readable.
constexpr unsigned Own = RingTable::Own;
constexpr Verdict Refused = Verdict::Refused;

// The columns are RingTable::States; a registration file is never in a ring record's states.
// Where an operation reads both files, docs/scheduler.md says how their answers meet.
// clang-format off
constexpr RingTable::Row Rows[] = {
//                                        None      Parked    Waiting   Prepared  Started   Taken     Answered  Chosen    Applying  Missed    Done
// A new handle is one that no file names.
{Operation::Create, File::Registration,  {Accept(State::Waiting), Refuse, Refuse, Refuse, Refuse, Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::Create, File::Ring,          {Keep(), Nil, Nil, Nil, Refuse, Refuse, Refuse, Refuse, Refuse, Refuse, Refuse}},
// Once its time has come a registration is the daemon's to start and its program's to claim.
{Operation::Update, File::Registration,  {Accept(State::Waiting, RingTable::RingKept, Refused),
                                          Accept(State::Waiting, RingTable::Moves), Accept(State::Waiting, RingTable::Moves),
                                          Accept(State::Waiting, RingTable::Moves), Harmless, Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::Update, File::Ring,          {Keep(), Nil, Nil, Nil, Keep(), Keep(), Keep(),
                                          Keep(RingTable::NoChoiceOfOther), Keep(RingTable::NoChoiceOfOther), Keep(), Keep()}},
{Operation::Exists, File::Registration,  {Harmless, Harmless, Harmless, Harmless, Harmless, Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::Exists, File::Ring,          {Harmless, Nil, Nil, Nil, Harmless, Harmless, Harmless, Harmless, Harmless, Harmless, Harmless}},
// A ring a reminder showed is the user's to end.
{Operation::Cancel, File::Registration,  {Harmless, Accept(State::None), Accept(State::None), Accept(State::None), Accept(State::None), Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::Cancel, File::Ring,          {Harmless, Nil, Nil, Nil, Accept(State::None, RingTable::NotShown), Harmless, Harmless, Harmless, Harmless,
                                          Accept(State::None, RingTable::NotShown), Harmless}},
// The registration first: its claim takes the ring record's place, whatever that holds.
{Operation::Claim, File::Registration,   {Refuse, Refuse, Refuse, Refuse, Accept(State::None), Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::Claim, File::Ring,           {Refuse, Nil, Nil, Nil, Accept(State::Taken), Refuse, Refuse, Refuse, Refuse, Refuse, Refuse}},
{Operation::MarkPrepared, File::Registration, {Refuse, Refuse, Accept(State::Prepared, RingTable::SameStart, Refused),
                                          Accept(State::Prepared, RingTable::SameStart, Refused), Refuse, Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::ClaimPrepared, File::Registration, {Refuse, Refuse, Refuse, Accept(State::None, Own | RingTable::Due, Refused),
                                          Refuse, Nil, Nil, Nil, Nil, Nil, Nil}},
// Due is the daemon's own judgement, in its zone: a first start, or one more.
{Operation::MarkStarted, File::Registration, {Harmless, Harmless, Accept(State::Started, RingTable::Due),
                                          Accept(State::Started, RingTable::Due), Accept(State::Started, RingTable::Due), Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::MarkRingStarted, File::Ring, {Harmless, Nil, Nil, Nil, Accept(State::Started), Refuse, Refuse, Refuse, Refuse, Accept(State::Started), Refuse}},
// A reminder that still rings an earlier occurrence tells the user of the alarm: its ring stays.
{Operation::MarkMissed, File::Registration, {Harmless, Refuse, Refuse, Refuse, Accept(State::None), Nil, Nil, Nil, Nil, Nil, Nil}},
{Operation::MarkMissed, File::Ring,      {Accept(State::Missed), Nil, Nil, Nil, Accept(State::Missed), Harmless, Harmless,
                                          Accept(State::Missed), Harmless, Accept(State::Missed), Accept(State::Missed)}},
// A choice, made or only being saved, never rings again; an answered ring whose reminder ended is
// done, and goes.
{Operation::MarkRingMissed, File::Ring,  {Harmless, Nil, Nil, Nil, Accept(State::Missed, RingTable::CallerSaw),
                                          Accept(State::Missed, RingTable::CallerSaw), Refuse, Harmless, Harmless,
                                          Accept(State::Missed, RingTable::CallerSaw), Accept(State::None, RingTable::CallerSaw)}},
{Operation::TakeMissed, File::Ring,      {Refuse, Nil, Nil, Nil, Refuse, Refuse, Refuse, Refuse, Refuse, Accept(State::Taken), Refuse}},
{Operation::KeepChoice, File::Ring,      {Refuse, Nil, Nil, Nil, Refuse, Accept(State::Chosen, Own, Refused), Accept(State::Chosen, Own, Refused),
                                          Refuse, Accept(State::Chosen, Own, Refused), Refuse, Refuse}},
{Operation::TakeChosen, File::Ring,      {Refuse, Nil, Nil, Nil, Refuse, Refuse, Refuse, Accept(State::Applying),
                                          Accept(State::Applying, Own, Refused), Refuse, Refuse}},
{Operation::KeepNotification, File::Ring, {Refuse, Nil, Nil, Nil, Refuse, Keep(Own, Refused), Keep(Own, Refused), Refuse,
                                          Keep(Own, Refused), Refuse, Refuse}},
{Operation::RingAnswered, File::Ring,    {Refuse, Nil, Nil, Nil, Refuse, Accept(State::Answered, Own, Refused), Keep(Own, Refused), Refuse,
                                          Keep(Own, Refused), Refuse, Refuse}},
{Operation::RingUnanswered, File::Ring,  {Refuse, Nil, Nil, Nil, Refuse, Keep(Own, Refused), Accept(State::Taken, Own, Refused), Refuse,
                                          Keep(Own, Refused), Refuse, Refuse}},
{Operation::RingDone, File::Ring,        {Refuse, Nil, Nil, Nil, Refuse, Accept(State::None, Own, Refused), Accept(State::None, Own, Refused),
                                          Refuse, Accept(State::None, Own, Refused), Refuse, Refuse}},
};
// clang-format on

constexpr std::size_t Index(State state) {
    // The enumerator's value is the column, so the cells of a row must stand in the order in which
    // RingState declares its states. Reordering the enum without reordering the rows would shift
    // verdicts to other states.
    return std::size_t(state);
}

// None and Started are the two states that both files can be in. The registration's half compares
// by enum order, so its states must stay declared up to and including Started, and the ring
// record's own states after it.
constexpr bool FileHolds(File file, State state) {
    return file == File::Ring
               ? state != State::Parked && state != State::Waiting && state != State::Prepared
               : state <= State::Started;
}

// The first match is answered, so each pair of operation and file needs a single row: a second one
// would never be read. Null means that the operation does not decide by that file.
constexpr const RingTable::Row* RowOf(Operation operation, File file) {
    for (const RingTable::Row& row : Rows)
        if (row.operation == operation && row.file == file)
            return &row;
    return nullptr;
}

// Every operation reads a file, and its row has a verdict for each state that file can be in,
// and none for the others.
constexpr bool Complete() {
    // Walks RingTable::Operations rather than Rows, so that an operation without any row is found
    // too.
    for (Operation operation : RingTable::Operations) {
        const RingTable::Row* rows[] = {RowOf(operation, File::Registration),
                                        RowOf(operation, File::Ring)};
        // One row is enough: Create reads both files, TakeMissed the ring record alone.
        if (!rows[0] && !rows[1])
            return false;
        // A missing row is skipped by the loop's condition. The comparison works both ways: it
        // fails for a possible state left Unset and for an impossible one given a verdict. Cells
        // left out at the end of a row count as Unset, so a row that is too short for a ring
        // record fails as well.
        for (const RingTable::Row* row : rows)
            for (std::size_t i = 0; row && i < RingTable::States.size(); ++i)
                if ((row->cells[i].verdict != Verdict::Unset) != FileHolds(row->file, State(i)))
                    return false;
    }
    return true;
}
// Turns a gap in the table into a build error, so a new state or a newly listed operation cannot
// go in without its cells.
static_assert(Complete(), "every operation has a verdict for every state its files can be in");

// Takes an optional because a record need not name a process; the text then still reads as a
// sentence.
std::string Pid(const std::optional<ProcessStamp>& process) {
    return process ? "pid " + std::to_string(process->pid) : "no process";
}

// Gives the first half of a reason, which Lacking may continue, so no text here ends with a full
// stop. `record` may be null, as it is when there is no file; the handle is therefore passed
// separately.
std::string Describe(File file, State state, std::uint32_t handle, const Registration* record) {
    const std::string registration = "registration " + std::to_string(handle);
    const std::string ring = "the ring of " + registration;
    const std::optional<ProcessStamp> taker = record ? record->taken : std::nullopt;
    switch (state) {
    case State::None:
        // The same state needs two wordings, since a handle without a ring record may still have a
        // registration.
        return file == File::Ring ? registration + " has no ring record" : "no " + registration;
    case State::Parked:
        return registration + " is parked: it cannot fire";
    case State::Waiting:
        return registration + " waits for its time";
    case State::Prepared:
        // The waiting process stands in `prepared`, not in `taken`, which names the taker of a
        // ring record.
        return registration + " is prepared for a program (" +
               Pid(record ? record->prepared : std::nullopt) + ")";
    case State::Started:
        return (file == File::Ring ? ring + " was started again" : registration + " was started") +
               " and not yet claimed";
    case State::Taken:
        return ring + " is taken by a reminder (" + Pid(taker) + ")";
    case State::Answered:
        return ring + " is answered: its reminder (" + Pid(taker) + ") saves the user's choice";
    case State::Chosen:
        return ring + " holds a choice waiting to be saved";
    case State::Applying:
        return ring + " holds a choice that a process (" + Pid(taker) + ") saves";
    case State::Missed:
        return ring + " is missed";
    case State::Done:
        return ring + " is done: its reminder ended after the user's choice";
    }
    // Reached only by a value that is none of the enumerators.
    return registration;
}

// Gives the second half of a reason, beginning with a comma so that it continues Describe's text.
std::string Lacking(RingTable::Fact fact, const Registration* record) {
    switch (fact) {
    case RingTable::Own:
        return ", not by this process (pid " + std::to_string(::getpid()) + ")";
    case RingTable::Due:
        return ", and its time has not come";
    case RingTable::SameStart:
        return record ? ", and starts at " + record->trigger.start.ToText() + " now"
                      : ", and starts at another time now";
    case RingTable::CallerSaw:
        return ", not the one the caller saw";
    // NoFact adds nothing, and neither do the facts without a text of their own, such as RingKept:
    // an Update refused for lack of it reads just "Update: no registration 7".
    default:
        return {};
    }
}
} // namespace

// Only judges and touches no file: the caller reads the state, works out which facts hold, passes
// them as bits in `holds`, and carries out what the decision says. The state must be read under
// the same lock as the change, or the verdict may be about a file that has changed since.
RingTable::Decision RingTable::Decide(Operation operation, File file, RingState state,
                                      unsigned holds) {
    const Cell& cell = CellOf(operation, file, state);
    Decision decision{cell.verdict, state, cell.same ? state : cell.leaves};
    // The operation does not read this file, or the file cannot be in this state. It is refused
    // with the state unchanged, so that an empty cell is never taken for leave to remove or write
    // something.
    if (cell.verdict == Verdict::Unset) {
        decision.verdict = Verdict::Refused;
        decision.leaves = state;
        return decision;
    }
    // The bits the cell asks for and the caller did not give. ClaimPrepared on a Prepared
    // registration needs Own and Due; with Own alone in `holds`, Due remains, and the claim is
    // refused.
    const unsigned lacking = cell.needs & ~holds;
    // Harmless and Refused stand whatever facts hold, and an acceptance stands once nothing is
    // lacking.
    if (cell.verdict != Verdict::Accepted || lacking == 0)
        return decision;
    decision.verdict = cell.otherwise;
    // Undoes the cell's `leaves`, which told of the accepted case: without the fact the file stays
    // in the state it was found in.
    decision.leaves = state;
    // Keeps the lowest set bit alone, as Lacking words one fact at a time: with bits 0110 lacking,
    // the result is 0010. When several are lacking, the order of the Fact values thus picks the
    // one that is named.
    decision.missing = Fact(lacking & -lacking);
    return decision;
}

bool RingTable::Reads(Operation operation, File file) {
    return RowOf(operation, file) != nullptr;
}

bool RingTable::Holds(File file, RingState state) {
    return FileHolds(file, state);
}

// The reference stays valid for the whole run, as both Rows and Nil are constants of static
// lifetime. `state` is used as an index unchecked, so it must be a real enumerator.
const RingTable::Cell& RingTable::CellOf(Operation operation, File file, RingState state) {
    const Row* row = RowOf(operation, file);
    return row ? row->cells[Index(state)] : Nil;
}

// Joins the operation, the state found and the lacking fact. RingDone on a ring taken by another
// process reads "RingDone: the ring of registration 7 is taken by a reminder (pid 812), not by
// this process (pid 901)". `record` should be the one the decision was made for, since pids and
// start time are read from it.
std::string RingTable::Why(Operation operation, File file, const Decision& decision,
                           std::uint32_t handle, const Registration* record) {
    return std::string(NameOf(operation)) + ": " + Describe(file, decision.found, handle, record) +
           Lacking(decision.missing, record);
}

const char* RingTable::NameOf(Operation operation) {
    switch (operation) {
    case Operation::Create:
        return "Create";
    case Operation::Update:
        return "Update";
    case Operation::Exists:
        return "Exists";
    case Operation::Cancel:
        return "Cancel";
    case Operation::Claim:
        return "Claim";
    case Operation::MarkPrepared:
        return "MarkPrepared";
    case Operation::ClaimPrepared:
        return "ClaimPrepared";
    case Operation::MarkStarted:
        return "MarkStarted";
    case Operation::MarkRingStarted:
        return "MarkRingStarted";
    case Operation::MarkMissed:
        return "MarkMissed";
    case Operation::MarkRingMissed:
        return "MarkRingMissed";
    case Operation::TakeMissed:
        return "TakeMissed";
    case Operation::KeepChoice:
        return "KeepChoice";
    case Operation::TakeChosen:
        return "TakeChosen";
    case Operation::KeepNotification:
        return "KeepNotification";
    case Operation::RingAnswered:
        // RingAnswered is one store call but two operations here, because its two directions
        // accept different changes; the argument in the text tells them apart.
        return "RingAnswered(true)";
    case Operation::RingUnanswered:
        return "RingAnswered(false)";
    case Operation::RingDone:
        return "RingDone";
    }
    return "?";
}
