// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <cstddef>
#include <optional>
#include <string>

// A small file of the store's own beside the registrations, read with their checks: a regular
// file, not a symbolic link, owned by the user and writable by no one else.
class OwnFile {
public:
    // Its text, at most a little past `maxSize` bytes so that the caller sees it is too large;
    // nullopt when there is no such file. A failure names the path and why.
    static Result<std::optional<std::string>> Read(int folderFd, const std::string& folderPath,
                                                   const std::string& name, std::size_t maxSize);
};
