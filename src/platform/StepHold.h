// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a test holds a process between two steps of a change, to end it exactly there as a crash
// would: with TINDREL_TEST_HOLD naming the step, the process stops itself (SIGSTOP) on reaching
// it. Named "<step>:<file>", only the first process to reach it that removes <file> (the test
// made it) stops, and the others go on: a ring started again after the kill is not held too.
// Only tests set the variable.
class StepHold {
public:
    static constexpr const char* Variable = "TINDREL_TEST_HOLD";

    // The alarm file holds new handles whose registrations are still parked.
    static constexpr const char* ParkedSaved = "parked-saved";
    // A reminder before its claim, which it makes before it waits for the alarm file's lock.
    static constexpr const char* BeforeClaim = "claim";
    // A reminder whose claim took the ring, before the alarm file is saved.
    static constexpr const char* Claimed = "claimed";
    // A reminder with its dialog up and its notification shown and kept in the ring record.
    static constexpr const char* DialogUp = "dialog";
    // A reminder whose user's choice is saved, before its ring is done.
    static constexpr const char* ChoiceSaved = "saved";

    static void At(const char* step);
};
