// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

// The file calls of the store and of the alarm and settings files, each as the system call of
// the same name answers (-1 and errno on a failure), through which a test makes one of them fail
// (FileFaults). Status calls and folder listings are not faulted: they need no space and no
// device to answer.
class FileCalls {
public:
    static int Open(const char* path, int flags, mode_t mode = 0);
    static int OpenAt(int folderFd, const char* name, int flags, mode_t mode = 0);
    // mkostemp: `pattern` ends in XXXXXX, which becomes the new file's name.
    static int MakeTemporary(char* pattern, int flags);
    static ssize_t Read(int fd, void* buffer, size_t size);
    static ssize_t PRead(int fd, void* buffer, size_t size, off_t offset);
    static ssize_t Write(int fd, const void* buffer, size_t size);
    static ssize_t PWrite(int fd, const void* buffer, size_t size, off_t offset);
    static int Sync(int fd);
    // The descriptor is closed whatever it answers, as close(2) does on Linux.
    static int Close(int fd);
    static int Truncate(int fd, off_t size);
    static int ChangeMode(int fd, mode_t mode);
    static int Rename(const char* from, const char* to);
    static int RenameAt(int fromFd, const char* from, int toFd, const char* to);
    static int RenameAt2(int fromFd, const char* from, int toFd, const char* to, unsigned flags);
    static int Unlink(const char* path);
    static int UnlinkAt(int folderFd, const char* name, int flags);
    static int MakeFolder(const char* path, mode_t mode);
    static int Lock(int fd, int operation);
};
