// SPDX-License-Identifier: GPL-3.0-or-later
#include "AtomicWrite.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcAtomicWrite, "tindrel.storage")

namespace {
int WriteAll(int fd, const QByteArray& content) {
    const char* next = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = write(fd, next, size_t(left));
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
    if (fsync(fd) != 0)
        return errno;
    return 0;
}

// The rename is the change; without this a power cut may still bring the old file back.
void SyncFolder(const QByteArray& folder) {
    const int fd = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0)
        qCWarning(lcAtomicWrite) << "could not flush the folder" << folder << strerror(errno);
    if (fd >= 0)
        close(fd);
}

QString Target(const QString& path) {
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : path;
}
} // namespace

int WriteFileAtomically(const QString& path, const QByteArray& content) {
    const QString target = Target(path);
    const QByteArray name = QFile::encodeName(target);
    QByteArray temporary = name + ".new-XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return errno;
    int error = WriteAndSync(fd, content);
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.constData(), name.constData()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.constData());
        return error;
    }
    SyncFolder(QFile::encodeName(QFileInfo(target).absolutePath()));
    return 0;
}
