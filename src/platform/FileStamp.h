// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <sys/types.h>

// What the file system shows of one version of a file: a file replaced atomically gets a new
// inode, one written in place a new time or size. Equal stamps mean the content read or written
// under that stamp is still the file's.
class FileStamp {
public:
    static FileStamp Of(const QString& path); // an empty stamp when the file is not there

    bool operator==(const FileStamp& other) const;
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
    bool IsEmpty() const { return inode == 0; }

private:
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
};
