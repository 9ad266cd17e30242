// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginIdentity.h"

#include <cctype>
#include <fstream>
#include <sys/stat.h>

namespace {
// Records what marks a login session as itself and later tests whether that still holds. Of reads
// the boot id, keeps the session id only if its record shows it living, and stores the sockets
// that DISPLAY and WAYLAND_DISPLAY lead to. Check looks the same facts up again through the same
// helpers and answers Ended at the first that differs. An unreadable file reads as an empty line
// here, so a recorded boot id no longer matches it.
std::string FirstLine(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// An empty value counts as unset, so callers get at least one character. The pointer leads into
// `variables` and lasts only as long as they do.
const std::string* Find(const LoginIdentity::Variables& variables, const char* name) {
    for (const auto& [key, value] : variables)
        if (key == name && !value.empty())
            return &value;
    return nullptr;
}

// A logind session id is a short word of letters and digits; anything else names no file.
bool PlainWord(const std::string& text) {
    if (text.empty() || text.size() > 64)
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Its record in logind's folder, while the session lives: logind removes it when the session
// is gone, and marks it "closing" while its processes are still ending.
bool SessionLives(const std::string& id, const LoginIdentity::Places& places) {
    if (!PlainWord(id))
        return false;
    std::ifstream file(places.sessions + "/" + id);
    if (!file)
        return false;
    // Only the whole line "STATE=closing" ends it; a record in any other state, or with no state
    // line, counts as living.
    for (std::string line; std::getline(file, line);)
        if (line == "STATE=closing")
            return false;
    return true;
}

// The socket of a local X display (":1", ":1.0", "unix:1"); none for one reached over TCP.
std::string X11Socket(const std::string& display, const LoginIdentity::Places& places) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return {};
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return {};
    std::string number;
    // Stops at the dot, since the screen number is no part of the socket's name: ":1.0" gives "1"
    // and so the file "X1".
    for (std::size_t at = colon + 1; at < display.size() && display[at] != '.'; ++at) {
        if (!std::isdigit(static_cast<unsigned char>(display[at])))
            return {};
        number += display[at];
    }
    return number.empty() ? std::string() : places.x11Sockets + "/X" + number;
}

// An absolute display is the path itself; a plain name is looked up in the runtime folder, so
// "wayland-0" in "/run/user/1000" gives "/run/user/1000/wayland-0". Otherwise the empty path makes
// SocketAt answer false. `display` must not be empty, as front() is read first.
std::string WaylandSocket(const std::string& display, const char* runtimeDir) {
    if (display.front() == '/')
        return display;
    if (!runtimeDir || *runtimeDir != '/' || display.find('/') != std::string::npos)
        return {};
    return std::string(runtimeDir) + "/" + display;
}

bool SocketAt(const std::string& path, LoginIdentity::Socket& socket) {
    struct stat status {};
    // A path with a line break would end the line that records it.
    if (path.empty() || path.find('\n') != std::string::npos ||
        ::stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    // In the order of Socket's fields. `socket` is written only on success.
    socket = {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
              std::int64_t(status.st_ctim.tv_sec), std::int64_t(status.st_ctim.tv_nsec), path};
    return true;
}
} // namespace

const LoginIdentity::Places& LoginIdentity::System() {
    static const Places places;
    return places;
}

LoginIdentity LoginIdentity::Of(const Variables& variables, const char* sessionId,
                                const char* runtimeDir, const Places& places) {
    LoginIdentity identity;
    identity.boot = FirstLine(places.bootId);
    if (sessionId && SessionLives(sessionId, places))
        identity.session = sessionId;
    // X11 before Wayland, an order to keep: operator== compares the lists position by position. A
    // display without a socket is left out, so Check does not later take its absence for an end.
    Socket socket;
    if (const std::string* display = Find(variables, "DISPLAY"))
        if (SocketAt(X11Socket(*display, places), socket))
            identity.sockets.push_back(socket);
    if (const std::string* display = Find(variables, "WAYLAND_DISPLAY"))
        if (SocketAt(WaylandSocket(*display, runtimeDir), socket))
            identity.sockets.push_back(socket);
    return identity;
}

LoginIdentity::Liveness LoginIdentity::Check(const Places& places) const {
    if (boot != FirstLine(places.bootId))
        return Liveness::Ended;
    if (!session.empty() && !SessionLives(session, places))
        return Liveness::Ended;
    for (const Socket& recorded : sockets) {
        Socket now;
        // A socket that is gone and one made anew at the same path both end the session.
        if (!SocketAt(recorded.path, now) || !(now == recorded))
            return Liveness::Ended;
    }
    return session.empty() && sockets.empty() ? Liveness::Unknown : Liveness::Lives;
}
