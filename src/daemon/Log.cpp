// SPDX-License-Identifier: GPL-3.0-or-later
#include "Log.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

// Writes log lines straight to the standard error descriptor and makes arbitrary text fit for
// them. Line adds the prefix and the newline but escapes nothing, so text that may hold a newline
// goes through Quoted first.
void Log::Line(const std::string& text) {
    const std::string line = "tindrel-scheduler: " + text + "\n";
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t count = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        // An event that cannot be written is dropped.
        if (count <= 0)
            return;
        done += std::size_t(count);
    }
}

std::string Log::Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // A plain char may be negative, which would put UTF-8 bytes below 0x20 and escape them.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\t') {
            quoted += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}
