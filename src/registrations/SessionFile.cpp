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
const char* const Name = ".session";
const char* const Temporary = ".session.new";
const char* const Header = "tindrel-session 1\n";
constexpr std::size_t MaxSize = 16 * 1024;

std::string Encode(const SessionFile::Variables& variables) {
    std::string text = Header;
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

Result<SessionFile::Variables> Decode(const std::string& text, const std::string& path) {
    using Answer = Result<SessionFile::Variables>;
    if (text.compare(0, std::strlen(Header), Header) != 0 || text.back() != '\n')
        return Answer::Failure(path + ": skipped: not a session file of format 1");
    SessionFile::Variables variables;
    for (std::size_t begin = std::strlen(Header), end; begin < text.size(); begin = end + 1) {
        end = text.find('\n', begin);
        const std::string line = text.substr(begin, end - begin);
        const std::size_t equals = line.find('=');
        // Only the names handed over: the file must not set what a started program runs with.
        if (equals == std::string::npos || !Known(line.substr(0, equals)))
            return Answer::Failure(path + ": skipped: unexpected line \"" + line + "\"");
        variables.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return Answer::Success(variables);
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
        if (value && *value && !std::strchr(value, '\n'))
            variables.emplace_back(name, value);
    }
    return variables;
}

Result<SessionFile::Variables> SessionFile::Read(int folderFd, const std::string& folderPath) {
    using Answer = Result<Variables>;
    const std::string path = folderPath + "/" + Name;
    const Result<std::optional<std::string>> text =
        OwnFile::Read(folderFd, folderPath, Name, MaxSize);
    if (!text.Ok())
        return Answer::Failure(text.Message());
    if (!text.Value())
        return Answer::Success({});
    if (text.Value()->size() > MaxSize)
        return Answer::Failure(path + ": skipped: too large");
    return Decode(*text.Value(), path);
}

Result<bool> SessionFile::Write(int folderFd, const std::string& folderPath,
                                const Variables& variables) {
    const Result<Variables> current = Read(folderFd, folderPath);
    if (current.Ok() && current.Value() == variables)
        return Result<bool>::Success(false);
    const std::string text = Encode(variables);
    FileDescriptor file(FileCalls::OpenAt(
        folderFd, Temporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    const auto fail = [&](const char* step) {
        const std::string message =
            folderPath + "/" + Temporary + ": " + step + ": " + std::strerror(errno);
        FileCalls::UnlinkAt(folderFd, Temporary, 0);
        return Result<bool>::Failure(message);
    };
    if (!file.IsOpen())
        return fail("cannot create");
    if (FileCalls::ChangeMode(file.Get(), 0600) != 0)
        return fail("cannot set its mode");
    if (FileCalls::Write(file.Get(), text.data(), text.size()) != ssize_t(text.size()))
        return fail("cannot write");
    if (FileCalls::Close(file.Release()) != 0)
        return fail("cannot close");
    if (FileCalls::RenameAt(folderFd, Temporary, folderFd, Name) != 0)
        return fail("cannot rename");
    return Result<bool>::Success(true);
}
