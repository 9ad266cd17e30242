// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/inotify.h>
#include <utility>
#include <vector>

// Watches the file that holds the local time zone's rules (SystemTimeZone::RulesFile) and, when
// that is a symbolic link, the file it points to. Their folders are watched, not the files, so
// that a file replaced by a rename, as package managers and timedatectl do, is seen too.
class ZoneWatch {
public:
    explicit ZoneWatch(int inotifyFd);

    // Watches the files that hold the rules now; call again after a change. Answers what could
    // not be watched.
    std::vector<std::string> Arm();
    bool Concerns(const inotify_event& event) const;
    const std::string& RulesFile() const { return rulesFile; }

private:
    int inotifyFd;
    std::string rulesFile;
    std::vector<std::pair<int, std::string>> watched; // folder watch, file name in it
};
