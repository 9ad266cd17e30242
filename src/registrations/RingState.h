// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Registration.h"

#include <functional>
#include <optional>

// A ring's life, named once. A handle has at most two files: its registration (the alarm's next
// occurrence) and its ring record (an occurrence that fell due); each is in one of these states,
// read from what the file holds and whether the processes it names still run. docs/scheduler.md
// draws the transitions; RingTable lists which store operation each state accepts.
enum class RingState {
    None,     // no such file: never made, removed, or done
    Parked,   // a registration made before its handle was known: it cannot fire
    Waiting,  // a registration waiting for its time
    Prepared, // waiting, and a program made ready before its time waits to claim it at it
    Started,  // its time came and its program was started (a registration, or a ring started
              // again), not yet claimed
    Taken,    // a ring record a live reminder rings
    Answered, // taken, the user chose, and the reminder is saving the choice
    Chosen,   // the choice could not be saved: kept for the next process that can save
    Applying, // a kept choice taken by a live process to save it
    Missed,   // a ring no reminder could make, or whose reminder ended unanswered
    Done,     // a ring whose reminder ended after the user's choice: only its removal remains
};

// Whether a process a record names still runs (ProcessStamp::Alive); tests pin it.
using LivenessCheck = std::function<bool(const ProcessStamp&)>;

// The state of a registration file (ring false) or of a ring record (ring true); nullptr reads
// the processes' liveness from the system.
RingState StateOf(const Registration& record, bool ring, const LivenessCheck& alive = nullptr);
// The same for a file that may not be there.
RingState StateOf(const std::optional<Registration>& record, bool ring,
                  const LivenessCheck& alive = nullptr);
// The state's name in docs/scheduler.md and in the daemon's log.
const char* NameOf(RingState state);
// A registration made parked has this start, and no arguments.
bool IsParked(const Registration& registration);
