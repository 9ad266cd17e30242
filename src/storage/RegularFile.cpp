// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegularFile.h"

#include "registrations/FileCalls.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Reads to the end, but never more than `maxSize` + 1 bytes: the file may grow meanwhile.
std::optional<QByteArray> ReadUpTo(int fd, qint64 expected, qint64 maxSize, int& error) {
    // The spare byte lets a file that kept its size reach the zero read without growing the
    // buffer: 100 bytes expected gives 101, filled to 100, then end of file.
    QByteArray content(qsizetype(qMin(expected, maxSize) + 1), Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < content.size()) {
        const ssize_t got =
            FileCalls::Read(fd, content.data() + filled, size_t(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = errno;
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += got;
        // A full buffer means the file outgrew the size expected, so 101 bytes become 202, up to
        // maxSize + 1; filling that last byte proves the file too large and ends the loop.
        if (filled == content.size() && filled <= maxSize)
            content.resize(qsizetype(qMin(filled * 2, maxSize + 1)));
    }
    if (filled > maxSize) {
        error = EFBIG;
        return std::nullopt;
    }
    content.resize(qsizetype(filled));
    return content;
}

// Checks the open descriptor, not the path, so the file examined is the one read even if the path
// is replaced meanwhile.
std::optional<QByteArray> ReadOpened(int fd, qint64 maxSize, int& error) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        error = errno;
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    if (info.st_size > maxSize) {
        error = EFBIG;
        return std::nullopt;
    }
    return ReadUpTo(fd, info.st_size, maxSize, error);
}
} // namespace

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxSize, int* error) {
    int failure = 0;
    std::optional<QByteArray> content;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before ReadOpened could refuse
    // it.
    const int fd =
        FileCalls::Open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = errno;
    } else {
        content = ReadOpened(fd, maxSize, failure);
        FileCalls::Close(fd);
    }
    // Success stores 0 here, overwriting any earlier error.
    if (error)
        *error = failure;
    return content;
}
