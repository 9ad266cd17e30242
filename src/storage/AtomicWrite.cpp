// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicWrite.h"

#include "registrations/FileCalls.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAtomicWrite, "tindrel.storage")

namespace {
int WriteAll(int fd, const QByteArray& content) {
    const char* next = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = FileCalls::Write(fd, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) // a zero-byte write would loop for ever; the disk took nothing
            return written < 0 ? errno : EIO;
        next += written;
        left -= written;
    }
    return 0;
}

int WriteAndSync(int fd, const QByteArray& content) {
    if (const int error = WriteAll(fd, content))
        return error;
    // Delayed allocation may report a full disk only here.
    if (FileCalls::Sync(fd) != 0)
        return errno;
    return 0;
}

// The rename is the change; without this a power cut may still bring the old file back.
void SyncFolder(const QByteArray& folder) {
    const int fd = FileCalls::Open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || FileCalls::Sync(fd) != 0) {
        const int error = errno; // before the logging's own calls change it
        qCWarning(lcAtomicWrite) << "could not flush the folder" << folder << strerror(error);
    }
    if (fd >= 0)
        FileCalls::Close(fd);
}

// Only a regular file of this user is replaced: a save must never put a file in the place of a
// FIFO, a device such as /dev/null, a folder or another user's file, however a link leads there.
int CheckReplaceable(const struct stat& info) {
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    return info.st_uid == geteuid() ? 0 : EPERM;
}

// The file a save replaces, in `target`: `path` itself, missing or a regular file, or the regular
// file its links lead to, so that the link stays. Answers 0 or why there is none (a dangling link
// gives ENOENT: it is not followed to make a file somewhere else).
int Target(const QByteArray& path, QByteArray& target) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0) {
        target = path;
        return errno == ENOENT ? 0 : errno;
    }
    if (!S_ISLNK(info.st_mode)) {
        target = path;
        return CheckReplaceable(info);
    }
    char* resolved = realpath(path.constData(), nullptr);
    if (!resolved)
        return errno;
    target = resolved;
    free(resolved);
    if (stat(target.constData(), &info) != 0)
        return errno;
    return CheckReplaceable(info);
}
} // namespace

int WriteFileAtomically(const QString& path, const QByteArray& content) {
    QByteArray name;
    if (const int error = Target(QFile::encodeName(path), name))
        return error;
    QByteArray temporary = name + ".new-XXXXXX";
    const int fd = FileCalls::MakeTemporary(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return errno;
    int error = WriteAndSync(fd, content);
    if (FileCalls::Close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && FileCalls::Rename(temporary.constData(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        FileCalls::Unlink(temporary.constData());
        return error;
    }
    SyncFolder(QFile::encodeName(QFileInfo(QFile::decodeName(name)).absolutePath()));
    return 0;
}
