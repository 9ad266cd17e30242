// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreparedStarts.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {
// The tests' shorter or longer lead, in seconds; 0 starts every program at its time.
const char* const LeadVariable = "TINDREL_TEST_PREPARE_LEAD";

// Swaps the last component of the link's target: /usr/bin/tindrel-scheduler gives
// /usr/bin/tindrel. An empty result makes Prepares refuse every registration.
std::string ProgramBesideDaemon() {
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string self(path, std::size_t(length));
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + "tindrel";
}
} // namespace

PreparedStarts::PreparedStarts() : program(ProgramBesideDaemon()) {
    if (const char* value = std::getenv(LeadVariable)) {
        char* end = nullptr;
        const long seconds = std::strtol(value, &end, 10);
        // The whole value must be a number from 0 to 60: "5" sets five seconds, while "5s", "" and
        // "61" keep DefaultLead.
        if (end != value && *end == '\0' && seconds >= 0 && seconds <= 60)
            lead = seconds;
    }
}

bool PreparedStarts::Prepares(const Registration& registration) const {
    return lead > 0 && !program.empty() && registration.trigger.application == program;
}
