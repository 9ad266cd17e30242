// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileFaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

// Counts the file calls that pass a filter and picks the one that is to fail. Arm stores the
// filter and sets `active`; Fails then records each matching call and answers true at the chosen
// count, and Error gives the errno to go with it. Opened and Closed keep a table from descriptor
// to file name, so calls that carry only a descriptor can be filtered by name too. All of that
// state sits behind one mutex, apart from the `active` flag. A process can also be armed from its
// environment before main runs.
std::atomic<bool> FileFaults::active{false};

namespace {
// In the order of the enumerators of Kind: KindFromName casts an index here to a Kind and KindName
// indexes with one, so a new kind must go in at the same place in both.
constexpr const char* KindNames[] = {"open",   "read", "write",    "sync", "close", "rename",
                                     "unlink", "lock", "truncate", "mode", "any"};

struct State {
    std::mutex mutex;
    FileFaults::Arming arming;
    std::vector<FileFaults::Call> calls;
    std::map<int, std::string> names;
    bool failed = false;
};

// Built on first use, because ArmFromEnvironment already needs it while this file's statics are
// being initialized.
State& Shared() {
    static State state;
    return state;
}

std::string LastComponent(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// An empty pattern matches every file; "*<end>" every name that ends so.
bool Matches(const std::string& pattern, const std::string& name) {
    if (pattern.empty() || pattern == name)
        return true;
    // The length of what follows the star. For "*.ring" it is 5, so of "0007.ring" the 5
    // characters from position 4 are compared with ".ring".
    const std::size_t end = pattern.size() - 1;
    return pattern[0] == '*' && name.size() >= end &&
           name.compare(name.size() - end, end, pattern, 1, end) == 0;
}

bool KindFromName(const std::string& text, FileFaults::Kind& kind) {
    for (std::size_t i = 0; i < sizeof KindNames / sizeof *KindNames; ++i)
        if (text == KindNames[i]) {
            kind = FileFaults::Kind(i);
            return true;
        }
    return false;
}

// "<program>:<kind>:<N>[:<file name>[:<path>]]"; anything else arms nothing.
void ArmFromEnvironment() {
    const char* value = std::getenv(FileFaults::Variable);
    if (!value || !*value)
        return;
    std::vector<std::string> fields;
    // Splits at every colon and keeps empty fields: "tindrel:write:3" gives three fields, and a
    // colon at the end adds an empty one.
    for (const char* next = value;; ++next) {
        const char* colon = std::strchr(next, ':');
        fields.emplace_back(next, colon ? std::size_t(colon - next) : std::strlen(next));
        if (!colon)
            break;
        next = colon;
    }
    FileFaults::Arming arming;
    char* end = nullptr;
    if (fields.size() < 3 || fields.size() > 5 || fields[0] != program_invocation_short_name ||
        !KindFromName(fields[1], arming.kind))
        return;
    arming.fail = std::strtoul(fields[2].c_str(), &end, 10);
    // Text after the number, as in "3x", leaves `end` short of the terminator; an empty field
    // reads as 0. Neither arms anything.
    if (*end || arming.fail == 0)
        return;
    if (fields.size() >= 4)
        arming.name = fields[3];
    arming.told = true;
    // Removing the file is what makes one process of many the one that fails.
    if (fields.size() == 5 && ::unlink(fields[4].c_str()) != 0)
        return;
    FileFaults::Arm(arming);
}

[[maybe_unused]] const bool ArmedAtStart = (ArmFromEnvironment(), true);
} // namespace

void FileFaults::Arm(const Arming& arming) {
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.arming = arming;
    state.calls.clear();
    state.failed = false;
    // Set last, when the filter and the count are already in place.
    active.store(true);
}

void FileFaults::Disarm() {
    // Cleared first, so that new callers stop asking. One already waiting for the mutex in Fails
    // then meets the default arming, whose `fail` of 0 matches no count. The recorded calls stay
    // readable until the next Arm.
    active.store(false);
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.arming = {};
    state.names.clear();
}

std::size_t FileFaults::Calls() {
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.calls.size();
}

FileFaults::Call FileFaults::CallNumber(std::size_t number) {
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    // A number out of range gives an empty Call, which Describe shows as "0 (any of ?)".
    return number >= 1 && number <= state.calls.size() ? state.calls[number - 1] : Call{};
}

std::string FileFaults::Describe(std::size_t number) {
    // CallNumber takes the mutex itself, and it is not recursive, so it must not be held here.
    const Call call = CallNumber(number);
    return std::to_string(number) + " (" + KindName(call.kind) + " of " +
           (call.name.empty() ? "?" : call.name) + ")";
}

bool FileFaults::Failed() {
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.failed;
}

bool FileFaults::Fails(Kind kind, const char* name, int fd) {
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    std::string file;
    // A name given wins over the descriptor. A descriptor not in the table leaves `file` empty,
    // which only an empty pattern or a bare "*" matches.
    if (name)
        file = LastComponent(name);
    else if (const auto known = state.names.find(fd); known != state.names.end())
        file = known->second;
    const Arming& arming = state.arming;
    if ((arming.kind != Kind::Any && arming.kind != kind) || !Matches(arming.name, file))
        return false;
    // Recorded before the count is compared, so the first match is call 1, and with `fail` 3 the
    // third one fails. Later matches are still recorded but go through.
    state.calls.push_back({kind, file});
    if (state.failed || state.calls.size() != arming.fail)
        return false;
    state.failed = true;
    if (arming.told)
        std::fprintf(stderr, "test fault: call %zu (%s of %s) fails\n", state.calls.size(),
                     KindName(kind), file.c_str());
    return true;
}

void FileFaults::Opened(int fd, const char* name) {
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    // Overwrites an older entry, since the system hands closed descriptor numbers out again.
    state.names[fd] = LastComponent(name);
}

void FileFaults::Closed(int fd) {
    State& state = Shared();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.names.erase(fd);
}

int FileFaults::Error(Kind kind, bool creates) {
    switch (kind) {
    case Kind::Write:
    case Kind::Rename:
        return ENOSPC;
    case Kind::Open:
        return creates ? ENOSPC : EIO;
    case Kind::Lock:
        return ENOLCK;
    default:
        return EIO;
    }
}

const char* FileFaults::KindName(Kind kind) {
    return KindNames[int(kind)];
}
