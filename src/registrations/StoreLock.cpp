// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreLock.h"

#include "BoundedLock.h"
#include "FileCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>

namespace {
// Guards the store with a lock file that also holds the last handle as text. Take() opens the
// file, waits a bounded time for the lock and returns an object that keeps the descriptor.
// GaveUp() recognises a timeout by this very text, so both must go on sharing it.
const char* const GaveUpText = "gave up waiting for the lock";

// %g drops trailing zeros: 1500 ms gives "1.5 s", 2000 ms gives "2 s".
std::string Seconds(std::chrono::milliseconds duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", double(duration.count()) / 1000);
    return text;
}
} // namespace

Result<StoreLock> StoreLock::Take(int folderFd, const std::string& folderPath) {
    StoreLock lock;
    // Opened without O_TRUNC, because the last handle must outlive each lock.
    lock.file = FileDescriptor(
        FileCalls::OpenAt(folderFd, ".lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    const int error = lock.file.IsOpen() ? BoundedLock::Take(lock.file) : errno;
    if (error == ETIMEDOUT)
        return Result<StoreLock>::Failure(folderPath + "/.lock: " + GaveUpText + " after " +
                                          Seconds(BoundedLock::Bound()) +
                                          "; another process holds it");
    if (error != 0)
        return Result<StoreLock>::Failure(folderPath + "/.lock: " + std::strerror(error));
    return Result<StoreLock>::Success(std::move(lock));
}

bool StoreLock::GaveUp(const std::string& message) {
    return message.find(GaveUpText) != std::string::npos;
}

std::uint32_t StoreLock::LastHandle() const {
    char text[16] = {};
    if (FileCalls::PRead(file.Get(), text, sizeof text - 1, 0) <= 0)
        return 0;
    unsigned long value = 0;
    int length = 0;
    // Accepts just the form SetLastHandle() writes: "0000000042\n" gives 42 with length 11, while
    // "42\n" has length 3 and counts as 0. Ten digits can exceed 32 bits, hence the range test.
    if (std::sscanf(text, "%10lu\n%n", &value, &length) != 1 || length != 11 ||
        value > 0xFFFFFFFFul)
        return 0;
    return std::uint32_t(value);
}

bool StoreLock::SetLastHandle(std::uint32_t handle) {
    // Fixed width, so the text is overwritten in place and never needs truncating.
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%010u\n", handle);
    return FileCalls::PWrite(file.Get(), text, std::size_t(length), 0) == length;
}
