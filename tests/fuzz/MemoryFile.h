// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// A regular file in memory, reachable by path, that each fuzz input replaces: the loaders read
// it through their real path without touching the disk.
class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the content; answers the path to load, or an empty one when that failed.
    QString Holding(const uint8_t* data, size_t size);

private:
    int fd = -1;
};
