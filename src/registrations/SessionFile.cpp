// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionFile.h"

#include "FileCalls.h"
#include "FileDescriptor.h"
#include "OwnFile.h"
#include "OwnerCheck.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Carries a desktop session's variables to a daemon through a small text file, together with the
// identity of the login that wrote them. Write() compares both with what Read() finds and, when
// they differ, puts Encode()'s text in a temporary file and renames it over the old one, so a
// reader sees the old text or the new, not a part. Read() hands the bytes to Decode(), which
// undoes Encode() line by line and gives up at the first line it does not accept. Encode() and
// Decode() must therefore change together.
const char* const Name = ".session";
const char* const Temporary = ".session.new";
// Both headers are 18 bytes long; Decode() counts on that when it starts after Header.size() for
// either format.
const std::string FormerHeader = "tindrel-session 1\n";
const std::string Header = "tindrel-session 2\n";

std::string Encode(const SessionFile::Variables& variables, const LoginIdentity& writer) {
    std::string text = Header + "boot " + writer.boot + "\n";
    // A file without this line reads back with an empty session, so such an identity still
    // compares equal in Write().
    if (!writer.session.empty())
        text += "login " + writer.session + "\n";
    for (const LoginIdentity::Socket& socket : writer.sockets)
        text += "server " + std::to_string(socket.device) + " " + std::to_string(socket.inode) +
                " " + std::to_string(socket.changedSeconds) + " " +
                std::to_string(socket.changedNanoseconds) + " " + socket.path + "\n";
    for (const auto& [name, value] : variables)
        text += name + "=" + value + "\n";
    return text;
}

bool Known(const std::string& name) {
    for (const std::string& known : SessionFile::Names())
        if (known == name)
            return true;
    return false;
}

// A decimal number without sign or leading space, up to the next space; `at` moves past it.
bool TakeNumber(const std::string& text, std::size_t& at, std::uint64_t& number) {
    const std::size_t begin = at;
    number = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned digit = unsigned(text[at] - '0');
        // Tests before multiplying, so the number cannot wrap: after 1844674407370955161 a digit 5
        // still fits (it gives UINT64_MAX), a digit 6 is refused.
        if (number > (UINT64_MAX - digit) / 10)
            return false;
        number = number * 10 + digit;
    }
    // Needs at least one digit and a space right after the last: for "12 /run" it stops at index
    // 2, sees the space and leaves `at` at 3.
    return at > begin && at < text.size() && text[at++] == ' ';
}

// Reads what Encode() puts after "server ": "5 77 1700000000 0 /run/bus" gives device 5, inode 77,
// that change time with 0 nanoseconds, and the path. The seconds must fit the signed field and the
// nanoseconds stay below one second.
bool ParseSocket(const std::string& value, LoginIdentity::Socket& socket) {
    std::size_t at = 0;
    std::uint64_t seconds = 0;
    std::uint64_t nanoseconds = 0;
    if (!TakeNumber(value, at, socket.device) || !TakeNumber(value, at, socket.inode) ||
        !TakeNumber(value, at, seconds) || !TakeNumber(value, at, nanoseconds) ||
        seconds > std::uint64_t(INT64_MAX) || nanoseconds >= 1000000000)
        return false;
    socket.changedSeconds = std::int64_t(seconds);
    socket.changedNanoseconds = std::int64_t(nanoseconds);
    // The path comes last and takes the whole rest of the line, so it may hold spaces.
    socket.path = value.substr(at);
    return !socket.path.empty() && socket.path.front() == '/';
}

// One "word value" line of the writer's identity; false when a known one is malformed.
bool TakeFact(const std::string& line, LoginIdentity& writer) {
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (word == "boot" || word == "login") {
        std::string& fact = word == "boot" ? writer.boot : writer.session;
        // The word needs a value part, and a fact that already has a value is not overwritten: a
        // second "boot" line makes the file malformed.
        if (space == std::string::npos || !fact.empty())
            return false;
        fact = value;
        return true;
    }
    if (word == "server") {
        LoginIdentity::Socket socket;
        if (!ParseSocket(value, socket))
            return false;
        writer.sockets.push_back(socket);
    }
    return true;
}

// Facts start with a small letter and the variables' names with a capital, so the first character
// tells them apart. A name in small letters added to Names() would be taken for a fact.
bool IsFact(const std::string& line) {
    return !line.empty() && line.front() >= 'a' && line.front() <= 'z';
}

} // namespace

const std::vector<std::string>& SessionFile::Names() {
    static const std::vector<std::string> names = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                                   "DBUS_SESSION_BUS_ADDRESS"};
    return names;
}

SessionFile::Variables SessionFile::FromEnvironment() {
    Variables variables;
    for (const std::string& name : Names()) {
        const char* value = std::getenv(name.c_str());
        // An empty variable counts as unset. A newline would end the line early in the file, and
        // the rest of the value would be read as a line of its own.
        if (value && *value && !std::strchr(value, '\n'))
            variables.emplace_back(name, value);
    }
    return variables;
}

Result<SessionFile::Handed> SessionFile::Decode(const std::string& text, const std::string& path) {
    using Answer = Result<Handed>;
    const bool former = text.compare(0, FormerHeader.size(), FormerHeader) == 0;
    // The final newline is needed by the loop below: without it find() would give npos, end + 1
    // would wrap to 0 and the loop would start over. An empty text already fails the header
    // comparison, so back() is not reached for it.
    if ((!former && text.compare(0, Header.size(), Header) != 0) || text.back() != '\n')
        return Answer::Failure(path + ": skipped: not a session file of format 1 or 2");
    Handed handed;
    // Set even if no fact line follows, so that a missing writer means format 1 and nothing else.
    if (!former)
        handed.writer.emplace();
    for (std::size_t begin = Header.size(), end; begin < text.size(); begin = end + 1) {
        end = text.find('\n', begin);
        const std::string line = text.substr(begin, end - begin);
        const std::size_t equals = line.find('=');
        if (!former && IsFact(line)) {
            if (!TakeFact(line, *handed.writer))
                return Answer::Failure(path + ": skipped: malformed line \"" + line + "\"");
            continue;
        }
        // Only the names handed over: the file must not set what a started program runs with.
        if (equals == std::string::npos || !Known(line.substr(0, equals)))
            return Answer::Failure(path + ": skipped: unexpected line \"" + line + "\"");
        // Splits at the first '=' only, so a value such as "unix:path=/run/bus" keeps its own.
        handed.variables.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return Answer::Success(handed);
}

Result<SessionFile::Handed> SessionFile::Read(int folderFd, const std::string& folderPath) {
    using Answer = Result<Handed>;
    const std::string path = folderPath + "/" + Name;
    const Result<std::optional<std::string>> text =
        OwnFile::Read(folderFd, folderPath, Name, MaxSize);
    if (!text.Ok())
        return Answer::Failure(text.Message());
    // No file is a success with no variables and no writer, unlike a file that cannot be read or
    // decoded.
    if (!text.Value())
        return Answer::Success({});
    if (text.Value()->size() > MaxSize)
        return Answer::Failure(path + ": skipped: too large");
    Result<Handed> handed = Decode(*text.Value(), path);
    struct stat status {};
    // If the status cannot be had, the variables still count and `written` stays zero.
    if (handed.Ok() && ::fstatat(folderFd, Name, &status, AT_SYMLINK_NOFOLLOW) == 0)
        handed.Value().written = status.st_mtim;
    return handed;
}

Result<bool> SessionFile::Write(int folderFd, const std::string& folderPath,
                                const Variables& variables) {
    const LoginIdentity writer =
        LoginIdentity::Of(variables, std::getenv("XDG_SESSION_ID"), std::getenv("XDG_RUNTIME_DIR"));
    const Result<Handed> current = Read(folderFd, folderPath);
    // A file that cannot be read or decoded is replaced rather than reported. One of format 1 has
    // no writer, so it never equals and is rewritten as format 2.
    if (current.Ok() && current.Value().variables == variables && current.Value().writer == writer)
        return Result<bool>::Success(false);
    const std::string text = Encode(variables, writer);
    // The name is fixed, so a temporary file left by an interrupted run is emptied and used again.
    FileDescriptor file(FileCalls::OpenAt(
        folderFd, Temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Builds the message before removing the temporary file, because the removal may change errno.
    const auto fail = [&](const char* step) {
        const std::string message =
            folderPath + "/" + Temporary + ": " + step + ": " + std::strerror(errno);
        FileCalls::UnlinkAt(folderFd, Temporary, 0);
        return Result<bool>::Failure(message);
    };
    if (!file.IsOpen())
        return fail("cannot create");
    // The mode given at opening is narrowed by the umask and ignored for a file that already
    // exists; this sets it in both cases.
    if (FileCalls::ChangeMode(file.Get(), 0600) != 0)
        return fail("cannot set its mode");
    if (FileCalls::Write(file.Get(), text.data(), text.size()) != ssize_t(text.size()))
        return fail("cannot write");
    // Closed before the rename, so an error reported only at closing leaves the old file in place.
    // Release() gives the descriptor up first, so that it is not closed twice.
    if (FileCalls::Close(file.Release()) != 0)
        return fail("cannot close");
    if (FileCalls::RenameAt(folderFd, Temporary, folderFd, Name) != 0)
        return fail("cannot rename");
    return Result<bool>::Success(true);
}
