// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What tells the login session that handed its display over from a later one that took the same
// display number: the boot, the logind session (where there is one) and the display servers'
// sockets, each by its inode and change time. A fact is recorded only where the writer could see it
// hold, so that each one can be checked again later; a desktop without logind is told by its
// sockets.
class LoginIdentity {
public:
    // Where the facts are looked up; tests point them into a folder of their own.
    struct Places {
        std::string bootId = "/proc/sys/kernel/random/boot_id";
        std::string sessions = "/run/systemd/sessions";
        std::string x11Sockets = "/tmp/.X11-unix";
    };
    // A file system reuses a removed socket's inode for the next one made: its change time,
    // set when the server made it, tells them apart.
    struct Socket {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        std::string path;
        bool operator==(const Socket& other) const {
            return device == other.device && inode == other.inode &&
                   changedSeconds == other.changedSeconds &&
                   changedNanoseconds == other.changedNanoseconds && path == other.path;
        }
    };
    static const Places& System();
    enum class Liveness { Lives, Unknown, Ended };

    using Variables = std::vector<std::pair<std::string, std::string>>;

    // The identity of a process in the session with `variables`, its XDG_SESSION_ID and
    // XDG_RUNTIME_DIR (null when unset).
    static LoginIdentity Of(const Variables& variables, const char* sessionId,
                            const char* runtimeDir, const Places& places = System());
    // Lives when every fact still holds, Ended when one does not, Unknown when nothing beyond
    // the boot was recorded.
    Liveness Check(const Places& places = System()) const;

    bool operator==(const LoginIdentity& other) const {
        return boot == other.boot && session == other.session && sockets == other.sockets;
    }

    std::string boot;
    std::string session; // empty: no logind session
    std::vector<Socket> sockets;
};
