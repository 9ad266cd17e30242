// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileCalls.h"

#include "FileFaults.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using Kind = FileFaults::Kind;

// Whether the call is to fail; errno is then set for it.
bool Failing(Kind kind, const char* name, int fd = -1, bool creates = false) {
    // With faults inactive the test stops at once and the real call goes ahead.
    if (!FileFaults::Active() || !FileFaults::Fails(kind, name, fd))
        return false;
    // Callers return -1 straight after this, so errno reads as if the system call had set it.
    errno = FileFaults::Error(kind, creates);
    return true;
}

int Opened(int fd, const char* name) {
    // A failed open is not reported, which also leaves its errno untouched for the caller. The
    // name is recorded here because later calls on the descriptor pass only its number.
    if (fd >= 0 && FileFaults::Active())
        FileFaults::Opened(fd, name);
    return fd;
}
} // namespace

int FileCalls::Open(const char* path, int flags, mode_t mode) {
    // O_CREAT is handed on as a yes or no, since the error chosen may depend on whether the call
    // creates.
    if (Failing(Kind::Open, path, -1, flags & O_CREAT))
        return -1;
    return Opened(::open(path, flags, mode), path);
}

int FileCalls::OpenAt(int folderFd, const char* name, int flags, mode_t mode) {
    if (Failing(Kind::Open, name, -1, flags & O_CREAT))
        return -1;
    return Opened(::openat(folderFd, name, flags, mode), name);
}

int FileCalls::MakeTemporary(char* pattern, int flags) {
    if (Failing(Kind::Open, pattern, -1, true))
        return -1;
    // mkostemp writes the made name into pattern; Opened gets the same pointer and so sees the
    // finished name.
    return Opened(::mkostemp(pattern, flags), pattern);
}

ssize_t FileCalls::Read(int fd, void* buffer, size_t size) {
    return Failing(Kind::Read, nullptr, fd) ? -1 : ::read(fd, buffer, size);
}

ssize_t FileCalls::PRead(int fd, void* buffer, size_t size, off_t offset) {
    return Failing(Kind::Read, nullptr, fd) ? -1 : ::pread(fd, buffer, size, offset);
}

ssize_t FileCalls::Write(int fd, const void* buffer, size_t size) {
    return Failing(Kind::Write, nullptr, fd) ? -1 : ::write(fd, buffer, size);
}

ssize_t FileCalls::PWrite(int fd, const void* buffer, size_t size, off_t offset) {
    return Failing(Kind::Write, nullptr, fd) ? -1 : ::pwrite(fd, buffer, size, offset);
}

int FileCalls::Sync(int fd) {
    return Failing(Kind::Sync, nullptr, fd) ? -1 : ::fsync(fd);
}

int FileCalls::Close(int fd) {
    // Asked before Closed is told, while the descriptor is still known under its name.
    const bool failing = Failing(Kind::Close, nullptr, fd);
    // Told before the real close: afterwards another thread's open could get the same number, and
    // its record would be the one dropped.
    if (FileFaults::Active())
        FileFaults::Closed(fd);
    // Closes even when a failure is to be reported, so the descriptor is gone after -1 too and
    // must not be closed again.
    const int closed = ::close(fd);
    // Set a second time, as Closed and the real close may have changed errno since Failing set it.
    if (failing)
        errno = FileFaults::Error(Kind::Close);
    return failing ? -1 : closed;
}

int FileCalls::Truncate(int fd, off_t size) {
    return Failing(Kind::Truncate, nullptr, fd) ? -1 : ::ftruncate(fd, size);
}

int FileCalls::ChangeMode(int fd, mode_t mode) {
    return Failing(Kind::Mode, nullptr, fd) ? -1 : ::fchmod(fd, mode);
}

int FileCalls::Rename(const char* from, const char* to) {
    // A rename's fault is matched by the target name, not the source; the two variants below do
    // the same.
    return Failing(Kind::Rename, to) ? -1 : ::rename(from, to);
}

int FileCalls::RenameAt(int fromFd, const char* from, int toFd, const char* to) {
    return Failing(Kind::Rename, to) ? -1 : ::renameat(fromFd, from, toFd, to);
}

int FileCalls::RenameAt2(int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
    return Failing(Kind::Rename, to) ? -1 : ::renameat2(fromFd, from, toFd, to, flags);
}

int FileCalls::Unlink(const char* path) {
    return Failing(Kind::Unlink, path) ? -1 : ::unlink(path);
}

int FileCalls::UnlinkAt(int folderFd, const char* name, int flags) {
    return Failing(Kind::Unlink, name) ? -1 : ::unlinkat(folderFd, name, flags);
}

int FileCalls::MakeFolder(const char* path, mode_t mode) {
    // Counts as an Open that creates, but skips Opened, because mkdir returns 0 and not a
    // descriptor.
    return Failing(Kind::Open, path, -1, true) ? -1 : ::mkdir(path, mode);
}

int FileCalls::Lock(int fd, int operation) {
    // errno must reach the caller unchanged: BoundedLock tells a held lock by EWOULDBLOCK and
    // tries again on EINTR.
    return Failing(Kind::Lock, nullptr, fd) ? -1 : ::flock(fd, operation);
}
