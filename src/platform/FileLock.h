// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An exclusive flock on a lock file, held for the object's lifetime. Every process that changes
// the alarm file holds it for the few milliseconds of one change: read, apply, save.
class FileLock {
public:
    // Waits for another holder to let go, as BoundedLock does; Held() tells whether it came.
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return fd >= 0; }
    int Error() const { return error; } // the errno of the failure when not held

private:
    int fd = -1;
    int error = 0;
};
