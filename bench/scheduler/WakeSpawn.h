// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// What the daemon's start is measured against: this process waits on a timer for a second's
// start, as the daemon does, and then only starts `program` with posix_spawn, with
// TINDREL_BENCH_RECORD naming `record`. Answers each start's lateness, from the second to the
// moment the program wrote down, in milliseconds.
std::vector<double> WakeSpawnLateness(int rounds, const std::string& program,
                                      const std::string& record);
