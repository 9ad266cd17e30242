// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "LoginIdentity.h"
#include "Result.h"

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The store's ".session" file: the variables that reach the desktop session (DISPLAY,
// WAYLAND_DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS), handed over by a program started in the
// session to a daemon that was started without them (a login service started before the desktop
// exported them, say), with the identity of the login that wrote them. The daemon gives them to
// the programs it starts while that login lives.
//
// After the line "tindrel-session 2": facts of the writer's identity as "word value" lines
// ("boot <id>", "login <session id>", "server <device> <inode> <change seconds> <nanoseconds>
// <socket path>"; a word this release does not know is passed over, for later ones to add facts)
// and one "NAME=value" line per variable. Format 1 held the variables only; it is still read,
// without an identity. Read with the checks of a registration file.
class SessionFile {
public:
    using Variables = LoginIdentity::Variables;

    struct Handed {
        Variables variables;
        std::optional<LoginIdentity> writer; // none in a file of format 1
        timespec written{};                  // when the file was last changed
    };

    // A larger file is not read.
    static constexpr std::size_t MaxSize = 16 * 1024;

    // The names handed over, in the order they are written.
    static const std::vector<std::string>& Names();
    // Those of `environment` (getenv) that are set; a value holding a newline is left out.
    static Variables FromEnvironment();
    // Replaces the file atomically with `variables` and this process's login identity; answers
    // whether it changed (false: it held these already).
    static Result<bool> Write(int folderFd, const std::string& folderPath,
                              const Variables& variables);
    // The handed-over variables; none when there is no file.
    static Result<Handed> Read(int folderFd, const std::string& folderPath);
    // The file's text read; `path` names it in a failure.
    static Result<Handed> Decode(const std::string& text, const std::string& path);
};
