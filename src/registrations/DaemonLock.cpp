// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Keeps one daemon per store with a POSIX record lock on a file in the store's folder. Take tries
// the lock once without waiting, while Holder and Note only query it through a read-only
// descriptor. Such a lock belongs to the process and goes when the process closes any descriptor
// of that file, so the process that holds it must not call Holder or Note.
const char* const LockName = ".daemon";

// 0 when the file is not locked; the holder's id, or -1 when it is locked but the id unknown.
pid_t LockHolder(int fd) {
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    // F_GETLK overwrites the query with the lock in the way, or sets F_UNLCK when there is none.
    if (::fcntl(fd, F_GETLK, &query) != 0 || query.l_type == F_UNLCK)
        return 0;
    return query.l_pid > 0 ? query.l_pid : -1;
}
} // namespace

Result<FileDescriptor> DaemonLock::Take(int folderFd, const std::string& folderPath) {
    const std::string path = folderPath + "/" + LockName;
    FileDescriptor file(
        ::openat(folderFd, LockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsOpen())
        return Result<FileDescriptor>::Failure(path + ": " + std::strerror(errno));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Start and length stay 0, which covers the whole file however much it grows.
    if (::fcntl(file.Get(), F_SETLK, &lock) == 0)
        return Result<FileDescriptor>::Success(std::move(file));
    // POSIX allows either number for a lock held elsewhere.
    if (errno != EAGAIN && errno != EACCES)
        return Result<FileDescriptor>::Failure(path + ": " + std::strerror(errno));
    // The holder may have ended since the failed attempt; the message then carries no pid.
    const pid_t holder = LockHolder(file.Get());
    return Result<FileDescriptor>::Failure(
        "another tindrel-scheduler" +
        (holder > 0 ? " (pid " + std::to_string(holder) + ")" : std::string()) +
        " already serves " + folderPath);
}

pid_t DaemonLock::Holder(const std::string& folderPath) {
    const std::string path = folderPath + "/" + LockName;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return file.IsOpen() ? LockHolder(file.Get()) : 0;
}

// Emptied first, so that a shorter note leaves no tail of a longer one.
bool DaemonLock::WriteNote(int lockFd, const std::string& note) {
    const std::string line = note + "\n";
    return ::ftruncate(lockFd, 0) == 0 &&
           ::pwrite(lockFd, line.data(), line.size(), 0) == ssize_t(line.size());
}

std::string DaemonLock::Note(const std::string& folderPath) {
    const std::string path = folderPath + "/" + LockName;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen() || LockHolder(file.Get()) == 0)
        return {};
    char text[1024];
    const ssize_t length = ::pread(file.Get(), text, sizeof text, 0);
    std::string note = length > 0 ? std::string(text, std::size_t(length)) : std::string();
    return note.substr(0, note.find('\n'));
}
