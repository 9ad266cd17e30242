// SPDX-License-Identifier: GPL-3.0-or-later
// Started by the daemon in the lateness benchmark: appends the moment its main() began, as
// "<seconds>.<nanoseconds>", to $TINDREL_BENCH_RECORD, claims its registration and ends its
// ring as the program does, so that the daemon does not start it again.
#include "registrations/RegistrationStore.h"
#include "registrations/StoreFolder.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

int main() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = std::getenv("TINDREL_BENCH_RECORD");
    if (!path)
        return 2;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%lld.%09ld\n",
                                     static_cast<long long>(now.tv_sec), now.tv_nsec);
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, line, std::size_t(length)) == length;
    const char* registration = std::getenv("TINDREL_REGISTRATION");
    if (!registration)
        return 1;
    RegistrationStore store(StoreFolder::DefaultPath());
    const std::uint32_t handle = std::uint32_t(std::atol(registration));
    const Result<std::optional<Registration>> claimed = store.Claim(handle);
    // Its ring ends at once, as the program's does once the user chose: a ring left taken by a
    // process that ended would be rung again, and counted as one more start.
    const bool done = claimed.Ok() && claimed.Value() && store.RingDone(handle).Ok();
    return written && done ? 0 : 1;
}
