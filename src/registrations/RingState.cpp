// SPDX-License-Identifier: GPL-3.0-or-later
#include "RingState.h"

namespace {
// An empty `alive`, the header's default nullptr, falls back to asking the system; a check that is
// given replaces that answer entirely.
bool Runs(const ProcessStamp& process, const LivenessCheck& alive) {
    return alive ? alive(process) : process.Alive();
}

// The first match wins, so `started` outranks the rest: a started registration reads Started even
// while a prepared mark is still in it.
RingState RegistrationState(const Registration& registration, const LivenessCheck& alive) {
    if (registration.started)
        return RingState::Started;
    if (IsParked(registration))
        return RingState::Parked;
    // A mark whose process ended is no more than a waiting registration.
    if (registration.prepared && Runs(*registration.prepared, alive))
        return RingState::Prepared;
    return RingState::Waiting;
}

// The order of the tests is the rule: a kept choice outranks `missed`, and `missed` outranks the
// taker. A record holding both a choice and a missed reason therefore reads Chosen or Applying,
// not Missed.
RingState RecordState(const Registration& ring, const LivenessCheck& alive) {
    const bool takerRuns = ring.taken && Runs(*ring.taken, alive);
    if (ring.choice)
        return takerRuns ? RingState::Applying : RingState::Chosen;
    if (ring.missed)
        return RingState::Missed;
    // The taker has ended here. With `answered` set the ring is Done, without it the user never
    // chose and the ring is Missed.
    if (ring.taken && !takerRuns)
        return ring.answered ? RingState::Done : RingState::Missed;
    if (ring.taken)
        return ring.answered ? RingState::Answered : RingState::Taken;
    // Started again by the daemon, or moved from its registration by a claim cut short: either
    // way the daemon's to start.
    return RingState::Started;
}
} // namespace

RingState StateOf(const Registration& record, bool ring, const LivenessCheck& alive) {
    return ring ? RecordState(record, alive) : RegistrationState(record, alive);
}

RingState StateOf(const std::optional<Registration>& record, bool ring,
                  const LivenessCheck& alive) {
    return record ? StateOf(*record, ring, alive) : RingState::None;
}

const char* NameOf(RingState state) {
    switch (state) {
    case RingState::None:
        return "none";
    case RingState::Parked:
        return "parked";
    case RingState::Waiting:
        return "waiting";
    case RingState::Prepared:
        return "prepared";
    case RingState::Started:
        return "started";
    case RingState::Taken:
        return "taken";
    case RingState::Answered:
        return "answered";
    case RingState::Chosen:
        return "chosen";
    case RingState::Applying:
        return "applying";
    case RingState::Missed:
        return "missed";
    case RingState::Done:
        return "done";
    }
    return "?";
}

// Both conditions are needed: a registration without arguments at any other time is an ordinary
// Waiting one, and so is one with arguments at this last second of 9999.
bool IsParked(const Registration& registration) {
    return registration.trigger.arguments.empty() &&
           registration.trigger.start == WallTime{9999, 12, 31, 23, 59, 59};
}
