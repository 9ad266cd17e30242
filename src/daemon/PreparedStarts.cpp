// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreparedStarts.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {
// The tests' shorter or longer lead, in seconds; 0 starts every program at its time.
const char* const LeadVariable = "TINDREL_TEST_PREPARE_LEAD";

std::string ProgramBesideDaemon() {
    char path[PATH_MAX];
    // readlink writes no terminator, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string self(path, std::size_t(length));
    const std::size_t slash = self.rfind('/');
    // A daemon at /usr/bin/tindrel-scheduler gives /usr/bin/tindrel; an empty result turns
    // preparing off in Prepares().
    return slash == std::string::npos ? std::string() : self.substr(0, slash + 1) + "tindrel";
}
} // namespace

PreparedStarts::PreparedStarts() : program(ProgramBesideDaemon()) {
    if (const char* value = std::getenv(LeadVariable)) {
        char* end = nullptr;
        const long seconds = std::strtol(value, &end, 10);
        // Only a whole number from 0 to 60 counts: an empty text, "3s" or "61" leaves DefaultLead
        // in place.
        if (end != value && *end == '\0' && seconds >= 0 && seconds <= 60)
            lead = seconds;
    }
}

bool PreparedStarts::Prepares(const Registration& registration) const {
    // The paths are compared as text, so another spelling of the same program starts at its time.
    return lead > 0 && !program.empty() && registration.trigger.application == program;
}

bool PreparedStarts::Tried(std::uint32_t handle, std::int64_t instant) const {
    const auto found = tried.find(handle);
    // A registration moved to another instant no longer matches and may be prepared anew.
    return found != tried.end() && found->second == instant;
}

void PreparedStarts::Add(std::uint32_t handle, const ProcessStamp& stamp, FileDescriptor process) {
    // The handle must have no entry yet, as Of() and Drop() stop at the first one they find.
    waiting.push_back({handle, stamp, std::move(process)});
}

// The pointer leads into the vector and holds only until the next Add, Drop or Ended.
const ProcessStamp* PreparedStarts::Of(std::uint32_t handle) const {
    const auto found = std::find_if(waiting.begin(), waiting.end(), [handle](const Waiting& entry) {
        return entry.handle == handle;
    });
    return found == waiting.end() ? nullptr : &found->stamp;
}

// Clears the due mark even when no program waits. The process itself is not signalled, and `tried`
// stays, so the same instant is not prepared twice.
std::optional<ProcessStamp> PreparedStarts::Drop(std::uint32_t handle) {
    due.erase(handle);
    const auto found = std::find_if(waiting.begin(), waiting.end(), [handle](const Waiting& entry) {
        return entry.handle == handle;
    });
    if (found == waiting.end())
        return std::nullopt;
    // Copied first, since the erase destroys the entry it lies in.
    const ProcessStamp stamp = found->stamp;
    waiting.erase(found);
    return stamp;
}

void PreparedStarts::Forget(std::uint32_t handle) {
    Drop(handle);
    tried.erase(handle);
}

void PreparedStarts::LeaveDue(std::uint32_t handle, std::int64_t now) {
    // Due at 100, the start is taken back at 102.
    due.emplace(handle, now + Grace);
}

std::vector<std::uint32_t> PreparedStarts::TakeOverdue(std::int64_t now,
                                                       std::optional<std::int64_t>& next) {
    std::vector<std::uint32_t> overdue;
    for (auto entry = due.begin(); entry != due.end();) {
        // The bound itself counts as overdue: at 102, an entry with bound 102 is taken back, while
        // one with 103 stays and can lower `next` to 103.
        if (entry->second <= now) {
            overdue.push_back(entry->first);
            entry = due.erase(entry);
            continue;
        }
        if (!next || entry->second < *next)
            next = entry->second;
        ++entry;
    }
    return overdue;
}

void PreparedStarts::AddSources(std::vector<pollfd>& sources) const {
    for (const Waiting& entry : waiting)
        sources.push_back({entry.process.Get(), POLLIN, 0});
}

std::uint32_t PreparedStarts::Ended(int processFd) {
    const auto found =
        std::find_if(waiting.begin(), waiting.end(), [processFd](const Waiting& entry) {
            return entry.process.Get() == processFd;
        });
    if (found == waiting.end())
        return 0;
    const std::uint32_t handle = found->handle;
    // `tried` keeps its instant, so the registration, loaded again after this, starts at its time
    // instead of being prepared once more.
    due.erase(handle);
    waiting.erase(found);
    return handle;
}
