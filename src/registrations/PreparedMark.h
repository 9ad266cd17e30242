// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProcessStamp.h"
#include "Registration.h"
#include "Result.h"
#include "WallTime.h"

#include <cstdint>
#include <string>

// The mark of a registration whose program was made ready before its time, in a small hidden file
// of its own beside it, ".prepared-<handle>":
//
//     tindrel-prepared 1
//     start 2030-03-31 07:30:00
//     process 4242 1234567
//
// (the start time it was made ready for, and that program's pid and process start time). Kept
// out of the registration's own file, which stays in format 1, so that a daemon of a release
// that knows no mark still reads the registration and starts it at its time; it passes over
// hidden names. The mark counts only while the registration still starts at that time and was not
// started: a registration changed since carries none, whatever file is left behind. Not flushed:
// a mark lost in a power cut leaves the start at its time.
class PreparedMark {
public:
    static std::string Name(std::uint32_t handle);
    // The registration as read from its file, with the mark its file beside it holds. A mark that
    // cannot be read is none, which leaves the start to the daemon at its time.
    static Registration Joined(int folderFd, const std::string& folderPath,
                               Registration registration);
    // Writes the mark of `registration` for `process` under the store's lock, then wakes the
    // watchers of the registration's file with a close after writing, which changes nothing in it.
    static Result<Done> Write(int folderFd, const std::string& folderPath,
                              const Registration& registration, const ProcessStamp& process);
    // An absent mark is no failure.
    static Result<Done> Remove(int folderFd, const std::string& folderPath, std::uint32_t handle);
};
