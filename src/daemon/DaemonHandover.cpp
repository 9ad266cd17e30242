// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonHandover.h"

#include "Log.h"
#include "registrations/DaemonLock.h"

#include <csignal>
#include <ctime>

namespace {
constexpr int WaitSteps = 250;
constexpr long StepNanoseconds = 20 * 1000 * 1000; // 5 s in all
} // namespace

void DaemonHandover::StopServing(const std::string& folder) {
    const pid_t serving = DaemonLock::Holder(folder);
    // Zero means no holder, a negative value one whose pid is unknown; handed to kill, either
    // would signal a whole group of processes.
    if (serving <= 0)
        return;
    Log::Line("replacing the daemon with pid " + std::to_string(serving));
    ::kill(serving, SIGTERM);
    const timespec step{0, StepNanoseconds};
    // Ends early once another pid or none holds the lock, and returns all the same after the last
    // step.
    for (int i = 0; i < WaitSteps && DaemonLock::Holder(folder) == serving; ++i)
        ::nanosleep(&step, nullptr);
}
