// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrackedRing.h"

#include "Log.h"

#include <algorithm>
#include <string>

// Keeps one handle's two states and answers what is still going on for it. Set is the single way
// to change a state: it picks the registration's or the ring's, does nothing and answers false
// when the value is the same, and otherwise logs the step and stores it. The remaining methods
// read or clear the public members that the daemon fills in directly. Idle weighs them together
// with both states and decides whether the record may be dropped, while the two methods for
// prepared programs differ in whether the start instant is forgotten too.
bool TrackedRing::Set(File file, RingState state) {
    RingState& current = file == File::Ring ? ring : registration;
    if (current == state)
        return false;
    // Logged before the assignment below, while current still holds the old state for the left
    // side of the arrow.
    Log::Line(std::string(file == File::Ring ? "ring of registration " : "registration ") +
              std::to_string(handle) + ": " + NameOf(current) + " -> " + NameOf(state));
    current = state;
    return true;
}

// One fact still held is enough to keep the record, because TrackedRings::Tidy erases it on a true
// answer and everything in it is lost. A new member that must outlive an event has to be tested
// here as well. lastEndedTaker is not tested: it belongs to the count in endedTakers, which is.
bool TrackedRing::Idle() const {
    return registration == RingState::None && ring == RingState::None && children.empty() &&
           !taker && !prepared && !preparedFor && !graceEnd && !restartAt && !ringRestartAt &&
           blocked == Blocked::No && launchFailure.empty() && endedTakers == 0;
}

// A child counts from AddChild until TakeChild takes it off the list, so one that has exited but
// is not yet reaped still counts as running.
bool TrackedRing::Runs(Purpose purpose) const {
    return std::any_of(children.begin(), children.end(),
                       [purpose](const Child& child) { return child.purpose == purpose; });
}

// Clears the grace bound even when no program is held. preparedFor stays set on purpose: it still
// names the start that had its one program, so the same start is not prepared a second time. The
// process itself is not touched; the caller gets its stamp to act on.
std::optional<ProcessStamp> TrackedRing::DropPrepared() {
    graceEnd.reset();
    if (!prepared)
        return std::nullopt;
    // Copied out first, because the reset destroys the Watched that holds the stamp.
    const ProcessStamp stamp = prepared->stamp;
    prepared.reset();
    return stamp;
}

// Unlike DropPrepared alone, this also clears the instant, so a later registration of the same
// handle can be prepared even for the same second. The stamp is discarded.
void TrackedRing::ForgetPrepared() {
    DropPrepared();
    preparedFor.reset();
}
