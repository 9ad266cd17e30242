// SPDX-License-Identifier: GPL-3.0-or-later
#include "WakeSpawn.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <spawn.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <unistd.h>

// Times a bare timer wake and spawn, round by round. A blocking read on a timerfd ends at the
// start of the next second, the program is started, and its exit is awaited before the next round,
// which keeps the lines of the record in round order. Afterwards the recorded moments are paired
// by index with the seconds waited for, so the record has to be empty at the start.
extern char** environ;

namespace {
// The moments the program wrote down, in seconds since the epoch.
std::vector<double> Moments(const std::string& record) {
    std::vector<double> moments;
    std::ifstream file(record);
    for (double moment = 0; file >> moment;)
        moments.push_back(moment);
    return moments;
}
} // namespace

std::vector<double> WakeSpawnLateness(int rounds, const std::string& program,
                                      const std::string& record) {
    const int timer = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC);
    // Has to outlive the spawns, as `environment` points into it.
    std::string variable = "TINDREL_BENCH_RECORD=" + record;
    std::vector<char*> environment = {variable.data()};
    for (char** at = environ; *at; ++at)
        environment.push_back(*at);
    environment.push_back(nullptr);
    std::vector<std::int64_t> seconds;
    for (int round = 0; round < rounds; ++round) {
        // Not time(), whose coarse clock may still show the second that has just ended.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // An absolute time: at 100.3 s the timer is set for 101.0 s.
        const itimerspec due{{0, 0}, {now.tv_sec + 1, 0}};
        std::uint64_t expirations = 0;
        if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &due, nullptr) != 0 ||
            ::read(timer, &expirations, sizeof expirations) != sizeof expirations)
            break;
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environment.data()) != 0)
            break;
        ::waitpid(pid, nullptr, 0);
        seconds.push_back(due.it_value.tv_sec);
    }
    ::close(timer);
    const std::vector<double> moments = Moments(record);
    std::vector<double> late;
    // Stops at the shorter list. A moment of 101.0025 for second 101 gives 2.5 ms.
    for (std::size_t i = 0; i < moments.size() && i < seconds.size(); ++i)
        late.push_back((moments[i] - double(seconds[i])) * 1000.0);
    return late;
}
