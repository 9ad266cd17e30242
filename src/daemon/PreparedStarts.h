// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/Registration.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Which programs the daemon starts a short lead before their registration's start time, so that
// they are loaded and waiting when it comes: each is marked in its registration (prepared) and
// claims it at its second. Only the daemon's own program, the tindrel beside it, is started so;
// any other starts at its time. At most MaxPrepared wait at once; beyond that a registration
// starts at its time. One that ends, or that has not claimed its due registration Grace seconds
// after the time, leaves its start to the daemon, at once. Each handle's prepared program is in
// its TrackedRing.
class PreparedStarts {
public:
    static constexpr std::size_t MaxPrepared = 8;
    static constexpr std::int64_t Grace = 2;
    // How long before its start time a registration's program is started: enough for the
    // program to load and build its dialog on a busy machine, with a margin.
    static constexpr std::int64_t DefaultLead = 3;
    // Closer to its time than this, a program starts at its time: a cold start is as quick.
    static constexpr std::int64_t MinimumMs = 1000;

    PreparedStarts();

    // Whether this registration's program may be started before its time (lead 0: none is).
    bool Prepares(const Registration& registration) const;
    std::int64_t Lead() const { return lead; }

private:
    std::int64_t lead = DefaultLead;
    std::string program; // the tindrel beside the daemon
};
