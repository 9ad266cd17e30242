// SPDX-License-Identifier: GPL-3.0-or-later
// Started by the daemon in the lateness benchmark: appends the moment its main() began, as
// "<seconds>.<nanoseconds>", to $TINDREL_BENCH_RECORD, and claims its registration as the
// program does, so that the daemon does not start it again.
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
    const bool claimed = registration && RegistrationStore(StoreFolder::DefaultPath())
                                             .Claim(std::uint32_t(std::atol(registration)))
                                             .Ok();
    return written && claimed ? 0 : 1;
}
