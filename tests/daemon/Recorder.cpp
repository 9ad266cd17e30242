// SPDX-License-Identifier: GPL-3.0-or-later
// Started by the daemon under test: claims its registration as the program does (unless
// TINDREL_RECORD_CLAIM is "no"), appends one line about this start to $TINDREL_RECORD, and then
// ends its ring as the program does once the user's choice is saved (unless TINDREL_RECORD_DONE
// is "no": it ends with its ring taken, as a reminder killed with its dialog up). Where
// TINDREL_RECORD_NEEDS names a variable that is not set, it exits at once with status 1, as the
// program does without a display.
// The time is taken first thing, so that it measures the start's lateness.
//
// Line: <seconds>.<nanoseconds> <pid> <session leader 0|1> <stdin is /dev/null 0|1>
// <no signal blocked or ignored 0|1>
// <TINDREL_REGISTRATION, "-" when unset> <claim: "claimed", "none" (answered nullopt), "failed"
// or "-" (not tried)> <argc - 1> then each argument as "x" followed by its bytes in hex.
#include "registrations/RegistrationStore.h"
#include "registrations/StoreFolder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool StdinIsNull() {
    struct stat input {};
    struct stat null {};
    return ::fstat(STDIN_FILENO, &input) == 0 && ::stat("/dev/null", &null) == 0 &&
           S_ISCHR(input.st_mode) && input.st_rdev == null.st_rdev;
}

// Signals 32 and 33, the C library's own: its posix_spawn leaves them ignored, and each program
// sets them up for itself.
constexpr unsigned long long LibraryOwn = 3ull << 31;

// From /proc/self/status: the masks of blocked and ignored signals are both empty.
bool SignalsAtDefault() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    int empty = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        for (const char* field : {"SigBlk:", "SigIgn:"})
            if (std::strncmp(line, field, std::strlen(field)) == 0)
                empty += (std::strtoull(line + std::strlen(field), nullptr, 16) & ~LibraryOwn) == 0;
    std::fclose(status);
    return empty == 2;
}

std::string Hex(const char* text) {
    std::string hex = "x";
    for (const char* at = text; *at; ++at) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(*at));
        hex += digits;
    }
    return hex;
}
// What the claim of the registration answered.
std::string Claim(const char* registration) {
    const char* claim = std::getenv("TINDREL_RECORD_CLAIM");
    if (!registration || (claim && std::string(claim) == "no"))
        return "-";
    const Result<std::optional<Registration>> claimed =
        RegistrationStore(StoreFolder::DefaultPath()).Claim(std::uint32_t(std::atol(registration)));
    if (!claimed.Ok()) {
        std::printf("recorder claim failed: %s\n", claimed.Message().c_str());
        return "failed";
    }
    return claimed.Value() ? "claimed" : "none";
}
} // namespace

int main(int argc, char** argv) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const char* path = std::getenv("TINDREL_RECORD");
    if (!path)
        return 2;
    const char* needs = std::getenv("TINDREL_RECORD_NEEDS");
    if (needs && !std::getenv(needs)) {
        std::printf("recorder %d: no %s\n", int(getpid()), needs);
        return 1;
    }
    const char* registration = std::getenv("TINDREL_REGISTRATION");
    const std::string claim = Claim(registration);
    char head[256];
    std::snprintf(head, sizeof head, "%lld.%09ld %d %d %d %d %s %s %d",
                  static_cast<long long>(now.tv_sec), now.tv_nsec, int(getpid()),
                  getsid(0) == getpid() ? 1 : 0, StdinIsNull() ? 1 : 0, SignalsAtDefault() ? 1 : 0,
                  registration && *registration ? registration : "-", claim.c_str(), argc - 1);
    std::string line = head;
    for (int i = 1; i < argc; ++i)
        line += " " + Hex(argv[i]);
    line += "\n";
    // One write on an O_APPEND file: lines of recorders running at once never mix.
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    std::printf("recorder %d ran\n", int(getpid()));
    const char* done = std::getenv("TINDREL_RECORD_DONE");
    if (claim == "claimed" && !(done && std::string(done) == "no") &&
        !RegistrationStore(StoreFolder::DefaultPath())
             .RingDone(std::uint32_t(std::atol(registration)))
             .Value())
        std::printf("recorder %d: its ring was not done\n", int(getpid()));
    return written ? 0 : 1;
}
