// SPDX-License-Identifier: GPL-3.0-or-later
#include "MemoryFile.h"

#include <sys/mman.h>
#include <unistd.h>

// Holds one anonymous memory file open for the object's life; each input truncates it first, so a
// shorter one leaves no old tail behind.
MemoryFile::MemoryFile() : fd(memfd_create("tindrel-fuzz", MFD_CLOEXEC)) {}

MemoryFile::~MemoryFile() {
    if (fd >= 0)
        close(fd);
}

QString MemoryFile::Holding(const uint8_t* data, size_t size) {
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}
