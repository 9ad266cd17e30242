// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Registration.h"
#include "RingState.h"

#include <array>
#include <cstdint>
#include <string>

// Which store operation each state of a ring's files accepts, the state it leaves, and what it
// answers otherwise: the one place where the store decides. Every operation reads its files under
// the store's lock, reads each one's state (StateOf), and asks the table; docs/scheduler.md shows
// the same table. A new state is a column here, a row of its test, and the diagram.
class RingTable {
public:
    enum class Operation {
        Create,
        Update,
        Exists,
        Cancel,
        Claim,
        MarkPrepared,
        ClaimPrepared,
        MarkStarted,
        MarkRingStarted,
        MarkMissed,
        MarkRingMissed,
        TakeMissed,
        KeepChoice,
        TakeChosen,
        KeepNotification,
        RingAnswered,   // the user chose and the reminder saves the choice
        RingUnanswered, // that save failed: the ring rings again once its reminder ended
        RingDone,
    };
    // The files of a handle an operation reads, in the order it reads them.
    enum class File { Registration, Ring };

    enum class Verdict {
        Unset,    // the file never holds this state
        Accepted, // the change is made
        Harmless, // nothing changes and the answer is success, as the caller expects
        Refused,  // nothing changes and the answer says why
    };
    // Facts besides the state that an acceptance needs, as bits; the verdict is the cell's
    // `otherwise` when one of them does not hold.
    enum Fact : unsigned {
        NoFact = 0,
        Own = 1 << 0,             // the record names this process (its taker, or its prepared mark)
        Due = 1 << 1,             // its start time has come (the claimer's, or the daemon's zone)
        Moves = 1 << 2,           // a new trigger for a registration whose time has not come
        RingKept = 1 << 3,        // the handle has a ring record, which keeps the handle known
        NoChoiceOfOther = 1 << 4, // no Once alarm's choice waits for another process to save
        NotShown = 1 << 5,        // no reminder has shown the ring
        SameStart = 1 << 6,       // the registration still starts where the daemon placed it
        CallerSaw = 1 << 7,       // it is the ring the caller watched (the taker that ended)
    };

    struct Cell {
        Verdict verdict = Verdict::Unset;
        RingState leaves = RingState::None;
        bool same = false; // leaves the state it found
        unsigned needs = NoFact;
        Verdict otherwise = Verdict::Harmless;
    };
    struct Row {
        Operation operation;
        File file;
        std::array<Cell, 11> cells; // by RingState
    };
    struct Decision {
        Verdict verdict = Verdict::Refused;
        RingState found = RingState::None;
        RingState leaves = RingState::None;
        Fact missing = NoFact; // the fact that did not hold, if that decided
    };

    static constexpr std::array<Operation, 18> Operations{
        Operation::Create,        Operation::Update,         Operation::Exists,
        Operation::Cancel,        Operation::Claim,          Operation::MarkPrepared,
        Operation::ClaimPrepared, Operation::MarkStarted,    Operation::MarkRingStarted,
        Operation::MarkMissed,    Operation::MarkRingMissed, Operation::TakeMissed,
        Operation::KeepChoice,    Operation::TakeChosen,     Operation::KeepNotification,
        Operation::RingAnswered,  Operation::RingUnanswered, Operation::RingDone};
    static constexpr std::array<RingState, 11> States{
        RingState::None,     RingState::Parked, RingState::Waiting,  RingState::Prepared,
        RingState::Started,  RingState::Taken,  RingState::Answered, RingState::Chosen,
        RingState::Applying, RingState::Missed, RingState::Done};

    // The decision for an operation on a file found in `state`, with the facts that hold.
    static Decision Decide(Operation operation, File file, RingState state, unsigned holds);
    // Whether the operation reads that file at all.
    static bool Reads(Operation operation, File file);
    // Whether a file of that kind can be in the state (a registration is never taken).
    static bool Holds(File file, RingState state);
    // The cell itself, for the docs and the tests.
    static const Cell& CellOf(Operation operation, File file, RingState state);
    // The short English reason of a refusal, naming the handle, the state and the process the
    // record names; `record` is what was read (nullptr for none).
    static std::string Why(Operation operation, File file, const Decision& decision,
                           std::uint32_t handle, const Registration* record);
    // The store's call, as the docs and the refusals name it.
    static const char* NameOf(Operation operation);
};
