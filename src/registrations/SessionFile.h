// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Result.h"

#include <string>
#include <utility>
#include <vector>

// The store's ".session" file: the variables that reach the desktop session (DISPLAY,
// WAYLAND_DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS), handed over by a program started in the
// session to a daemon that was started without them (a login service started before the desktop
// exported them, say). The daemon gives them to every program it starts. One "NAME=value" line
// each after the line "tindrel-session 1"; read with the checks of a registration file.
class SessionFile {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    // The names handed over, in the order they are written.
    static const std::vector<std::string>& Names();
    // Those of `environment` (getenv) that are set; a value holding a newline is left out.
    static Variables FromEnvironment();
    // Replaces the file atomically; answers whether it changed (false: it held these already).
    static Result<bool> Write(int folderFd, const std::string& folderPath,
                              const Variables& variables);
    // The handed-over variables; none when there is no file.
    static Result<Variables> Read(int folderFd, const std::string& folderPath);
};
