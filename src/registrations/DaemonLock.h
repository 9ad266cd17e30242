// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileDescriptor.h"
#include "Result.h"

#include <string>
#include <sys/types.h>

// One daemon per store: it holds a POSIX write lock on the store's ".daemon" file for as long as
// it runs. A record lock rather than a flock, so that others can ask who holds it without taking
// it (and so without ever making a starting daemon believe that another one runs).
class DaemonLock {
public:
    // The open, locked file; the failure message names the daemon that holds it.
    static Result<FileDescriptor> Take(int folderFd, const std::string& folderPath);
    // The process id of the daemon serving the store, 0 when none runs (or its id is not
    // visible from here, in which case -1).
    static pid_t Holder(const std::string& folderPath);
    // One line the daemon keeps in its locked file for `--list` (whether it wakes the computer).
    static bool WriteNote(int lockFd, const std::string& note);
    // The running daemon's note; empty when none runs or it wrote none.
    static std::string Note(const std::string& folderPath);
};
