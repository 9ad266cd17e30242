// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileDescriptor.h"
#include "Result.h"

#include <cstdint>
#include <string>

// The exclusive flock on the store's ".lock" file, held for the object's lifetime. The file
// also holds the last handle given, read and written only under the lock.
class StoreLock {
public:
    // Waits for the lock as BoundedLock does; the failure names the lock file.
    static Result<StoreLock> Take(int folderFd, const std::string& folderPath);
    // Whether a failure message is Take's giving up on a holder that kept the lock.
    static bool GaveUp(const std::string& message);

    // 0 when no handle was given yet or the file holds something else.
    std::uint32_t LastHandle() const;
    bool SetLastHandle(std::uint32_t handle);

private:
    friend class Result<StoreLock>;
    StoreLock() = default;

    FileDescriptor file;
};
