// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLock.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {
// A change holds the lock for milliseconds, but its flushes can take seconds on a busy disk; a
// holder that keeps it this long is stuck.
constexpr std::chrono::seconds Wait(20);

int OpenLockFile(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                  0600);
}

// The wait of one taker, shared with the thread that blocks in flock for it.
struct Waiting {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int error = 0;
};

// Blocks in flock, which the kernel wakes in turn as holders let go, rather than polling, which
// a process changing the file again and again could starve. A wait given up closes its file once
// the lock comes, so a stuck holder costs a thread, not the lock.
int TakeWithin(int fd) {
    auto waiting = std::make_shared<Waiting>();
    std::thread([fd, waiting] {
        int error = 0;
        while (::flock(fd, LOCK_EX) != 0 && (error = errno) == EINTR)
            error = 0;
        std::lock_guard<std::mutex> hold(waiting->mutex);
        if (waiting->abandoned) {
            ::close(fd);
            return;
        }
        waiting->error = error;
        waiting->finished = true;
        waiting->done.notify_one();
    }).detach();
    std::unique_lock<std::mutex> hold(waiting->mutex);
    if (!waiting->done.wait_for(hold, Wait, [&waiting] { return waiting->finished; })) {
        waiting->abandoned = true;
        return ETIMEDOUT;
    }
    return waiting->error;
}
} // namespace

FileLock::FileLock(const QString& path) : fd(OpenLockFile(path)) {
    if (fd < 0) {
        error = errno;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return;
    error = errno == EWOULDBLOCK ? TakeWithin(fd) : errno;
    if (error == ETIMEDOUT)
        fd = -1; // the waiting thread owns it now
    else if (error != 0) {
        ::close(fd);
        fd = -1;
    }
}

FileLock::~FileLock() {
    if (fd >= 0)
        ::close(fd);
}
