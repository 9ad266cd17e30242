// SPDX-License-Identifier: GPL-3.0-or-later
#include "SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

// Mounts a tmpfs of its own at the given path, which the tests can fill and empty through one
// filler file. A failed mount is kept as error text, and the destructor then has nothing to
// detach.
SmallFileSystem::SmallFileSystem(const QString& path) : path(QFile::encodeName(path)) {
    QDir().mkpath(path);
    if (::mount("tmpfs", this->path.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem() {
    if (error.isEmpty())
        ::umount2(path.constData(), MNT_DETACH);
}

bool SmallFileSystem::Fill() const {
    const int fd =
        ::open((path + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const QByteArray block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.constData(), std::size_t(block.size())) > 0) {
    }
    // Single bytes use up what room is left once a whole block no longer fits.
    while (fd >= 0 && ::write(fd, "x", 1) > 0) {
    }
    // Read before close, which could change errno.
    const bool full = errno == ENOSPC;
    if (fd >= 0)
        ::close(fd);
    return full;
}

bool SmallFileSystem::Empty() const {
    return ::unlink((path + "/filler").constData()) == 0;
}
