// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLock.h"

#include "registrations/BoundedLock.h"
#include "registrations/FileCalls.h"
#include "registrations/FileDescriptor.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>

FileLock::FileLock(const QString& path) {
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and holding the
    // lock on; a symbolic link at the path fails with ELOOP.
    FileDescriptor file(FileCalls::Open(QFile::encodeName(path).constData(),
                                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    error = file.IsOpen() ? BoundedLock::Take(file) : errno;
    if (error == 0)
        fd = file.Release();
}

FileLock::~FileLock() {
    // Closing lets the flock go; the lock file itself stays on disk.
    if (fd >= 0)
        FileCalls::Close(fd);
}
