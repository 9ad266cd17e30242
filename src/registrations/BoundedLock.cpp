// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoundedLock.h"

#include "FileCalls.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>

namespace {
// The wait of one taker, shared with the thread that blocks in flock for it.
struct Waiting {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int error = 0;
};

// Blocks in flock, which the kernel wakes in turn as holders let go, rather than polling, which a
// process changing the file again and again could starve.
int WaitWithin(int fd, std::chrono::milliseconds bound) {
    auto waiting = std::make_shared<Waiting>();
    std::thread([fd, waiting] {
        int error = 0;
        while (FileCalls::Lock(fd, LOCK_EX) != 0 && (error = errno) == EINTR)
            error = 0;
        std::lock_guard<std::mutex> hold(waiting->mutex);
        if (waiting->abandoned) {
            FileCalls::Close(fd);
            return;
        }
        waiting->error = error;
        waiting->finished = true;
        waiting->done.notify_one();
    }).detach();
    std::unique_lock<std::mutex> hold(waiting->mutex);
    if (!waiting->done.wait_for(hold, bound, [&waiting] { return waiting->finished; })) {
        waiting->abandoned = true;
        return ETIMEDOUT;
    }
    return waiting->error;
}
} // namespace

std::chrono::milliseconds BoundedLock::Bound() {
    const char* text = std::getenv("TINDREL_LOCK_WAIT_MS");
    char* end = nullptr;
    const long value = text ? std::strtol(text, &end, 10) : 0;
    return text && *text && !*end && value > 0 ? std::chrono::milliseconds(value) : DefaultBound;
}

int BoundedLock::Take(FileDescriptor& file, std::chrono::milliseconds bound) {
    if (!file.IsOpen())
        return EBADF;
    if (FileCalls::Lock(file.Get(), LOCK_EX | LOCK_NB) == 0)
        return 0;
    if (errno != EWOULDBLOCK)
        return errno;
    const int error = WaitWithin(file.Get(), bound);
    if (error == ETIMEDOUT)
        file.Release(); // the waiting thread owns it now
    return error;
}
