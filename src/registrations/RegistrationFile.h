// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Registration.h"
#include "Result.h"

#include <optional>
#include <string>

// One registration file in the store folder. Reading makes the checks that atd and cron make on
// their spool files: a regular file, no symbolic link, a single link, owned by the user, writable
// by no one else, and no larger than RegistrationCodec::MaxFileSize. Failure messages start with
// the file's path.
class RegistrationFile {
public:
    // nullopt when no file of that name exists. `listedRegular`: the folder's listing showed a
    // regular file under that name, which stands for the look before it is opened.
    static Result<std::optional<Registration>> Read(int folderFd, const std::string& folderPath,
                                                    const std::string& name,
                                                    bool listedRegular = false);
    // Writes the registration to a new hidden file (mode 0600) and, with `flush`, flushes it to
    // disk, checking every step; the caller renames it into place. Answers the hidden file's
    // name; on a failure the hidden file is gone again.
    static Result<std::string> WriteTemporary(int folderFd, const std::string& folderPath,
                                              const Registration& registration, bool flush = true);
    // Flushes the file of that name, when there is one, to disk.
    static Result<Done> Flush(int folderFd, const std::string& folderPath, const std::string& name);
    // Writes the registration over its existing file in place and flushes it. Not atomic, but it
    // needs no new space while the text still fits the file's last block, so it serves where a
    // replace fails on a full disk.
    static Result<Done> Overwrite(int folderFd, const std::string& folderPath,
                                  const Registration& registration, const std::string& name);
    // Writes `after` over the file that holds `before` in place, only the bytes from the first
    // that differs to the last, without a flush: the daemon's mark, which adds its line or counts
    // one more start, needs neither a new file nor a rename, nor new space on a full disk. Fails,
    // writing nothing, when the file holds anything but `before`, when `after` is shorter, or
    // when the bytes to write do not lie in one page of the file, where a crash could tear them.
    static Result<Done> Amend(int folderFd, const std::string& folderPath, const std::string& name,
                              const std::string& before, const std::string& after);
    // Whether a name is one of WriteTemporary's.
    static bool IsTemporaryName(const std::string& name);
};
