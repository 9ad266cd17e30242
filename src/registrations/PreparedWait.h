// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RegistrationStore.h"

#include <cstdint>

// The wait of a program the daemon started before its registration's time: until the start time
// comes, on a WallClockWait of the real-time clock with the store's folder watched, so that a clock
// set or a zone change places the start time again at once. It ends early when the registration is
// changed, cancelled, or started by the daemon meanwhile (its mark no longer names this process),
// and when it cannot wait at all: the daemon then starts the program at the time. Blocks; standard
// library and POSIX only.
class PreparedWait {
public:
    // `preparedFor`: the start instant the daemon placed the registration at (seconds since the
    // epoch); one placed elsewhere now was changed since.
    PreparedWait(const RegistrationStore& store, std::uint32_t handle, std::int64_t preparedFor);

    // True once the start time has come for the registration as it was when the wait began;
    // false when this process is to end without a sign.
    bool UntilDue() const;

private:
    bool StillOurs(const WallTime& start) const;
    static bool Ours(const Registration& registration, const WallTime& start);

    const RegistrationStore& store;
    std::uint32_t handle;
    std::int64_t preparedFor;
};
