// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <ctime>

// The seconds since the epoch on the precise real-time clock. std::time() may read a coarse clock
// that lags it by a scheduler tick or more: a wait woken at a due second would still see the
// second before it, and a claim at that second would find the registration not yet due.
inline std::int64_t RealTimeSeconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::int64_t(now.tv_sec);
}
