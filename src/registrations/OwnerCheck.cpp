// SPDX-License-Identifier: GPL-3.0-or-later
#include "OwnerCheck.h"

#include <cstdio>
#include <unistd.h>

namespace {
std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}
} // namespace

std::string OwnerCheck::Problem(const struct stat& status) {
    // Asked once: a process's own user does not change, and the daemon checks every file.
    static const uid_t self = geteuid();
    if (status.st_uid != self)
        return "owned by uid " + std::to_string(status.st_uid) + ", not by uid " +
               std::to_string(self);
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return "writable by group or others (mode " + ModeText(status.st_mode) + ")";
    return {};
}
