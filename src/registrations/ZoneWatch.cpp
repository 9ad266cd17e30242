// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZoneWatch.h"

#include "SystemTimeZone.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {
// IN_ONLYDIR makes the watch fail when the path is no folder, rather than watch a plain file.
constexpr unsigned FolderMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ONLYDIR;

// "/etc/localtime" gives {"/etc", "localtime"}; "/x" keeps "/" as its folder, and a bare name gets
// ".".
std::pair<std::string, std::string> Split(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}
} // namespace

ZoneWatch::ZoneWatch(int inotifyFd) : inotifyFd(inotifyFd) {}

std::vector<std::string> ZoneWatch::Arm() {
    std::vector<std::string> problems;
    rulesFile = SystemTimeZone::RulesFile();
    std::vector<std::string> files;
    if (!rulesFile.empty()) {
        files.push_back(rulesFile);
        char resolved[PATH_MAX];
        if (realpath(rulesFile.c_str(), resolved) && rulesFile != resolved)
            files.emplace_back(resolved);
    }
    std::vector<std::pair<int, std::string>> now;
    for (const std::string& file : files) {
        const auto [folder, name] = Split(file);
        // A folder already watched gives back the same descriptor, so two files in one folder
        // share it, told apart by name.
        const int watch = inotify_add_watch(inotifyFd, folder.c_str(), FolderMask);
        if (watch >= 0)
            now.emplace_back(watch, name);
        else
            problems.push_back("cannot watch " + folder +
                               " for time zone changes: " + std::strerror(errno));
    }
    // Old watches go only after the new ones are in place, compared by descriptor: removing a kept
    // one would end the watch just renewed.
    for (const auto& old : watched) {
        const bool kept = std::any_of(now.begin(), now.end(),
                                      [&](const auto& entry) { return entry.first == old.first; });
        if (!kept)
            inotify_rm_watch(inotifyFd, old.first);
    }
    watched = now;
    return problems;
}

bool ZoneWatch::Concerns(const inotify_event& event) const {
    // An event about the folder itself, or a queue overflow, carries no name to compare.
    if (event.len == 0)
        return false;
    // The name must match too, since other files change in the same folder.
    return std::any_of(watched.begin(), watched.end(), [&](const auto& entry) {
        return entry.first == event.wd && entry.second == event.name;
    });
}
