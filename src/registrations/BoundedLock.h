// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileDescriptor.h"

#include <chrono>

// The one way the program and the daemon take a lock file's exclusive flock: waiting for the
// holder to let go, but not for ever. A change holds a lock for milliseconds, its flushes for
// seconds on a busy disk; a holder that keeps it for the bound is stuck, and the caller says so.
class BoundedLock {
public:
    static constexpr std::chrono::milliseconds DefaultBound{20000};

    // DefaultBound, or the milliseconds in TINDREL_LOCK_WAIT_MS, which only tests set, so that a
    // stuck holder need not cost them 20 s.
    static std::chrono::milliseconds Bound();
    // Takes the flock on the open `file`: 0, or the error number, ETIMEDOUT when the bound
    // passed. A wait given up leaves `file` closed: the thread that still waits in flock owns the
    // file and closes it once the lock comes, so a stuck holder costs a thread, not the lock.
    static int Take(FileDescriptor& file, std::chrono::milliseconds bound = Bound());
};
