/*
 * Tells why a file's owner or mode is unacceptable, as text for a message; an empty text means
 * neither check objected.
 */
#include "OwnerCheck.h"

#include <cstdio>
#include <unistd.h>

namespace {
std::string ModeText(mode_t mode) {
    char text[8];
    // The mask drops the file type: 0100664 prints as "0664".
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}
} // namespace

std::string OwnerCheck::Problem(const struct stat& status) {
    if (status.st_uid != geteuid())
        return "owned by uid " + std::to_string(status.st_uid) + ", not by uid " +
               std::to_string(geteuid());
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return "writable by group or others (mode " + ModeText(status.st_mode) + ")";
    return {};
}
