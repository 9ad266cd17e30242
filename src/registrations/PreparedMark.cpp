// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreparedMark.h"

#include "FileCalls.h"
#include "FileDescriptor.h"
#include "OwnFile.h"
#include "RegistrationCodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Keeps, beside each registration, a small text file that names the process prepared for it and
// the start time it was prepared for. Write puts the mark in place through a temporary and a
// rename, then touches the registration file so that its watchers notice. Joined reads the mark
// back into a registration, and Remove deletes it. Encode defines the format, and Decode accepts
// only text that Encode would produce.
const char* const Header = "tindrel-prepared 1\n";
constexpr std::size_t MaxSize = 4096;
// Removed with the store's other hidden temporaries when a writer was killed midway.
const char* const TemporaryPrefix = ".new-prepared-";

struct Mark {
    // Ties the mark to one start time: Joined ignores it once the registration's start is another.
    WallTime start;
    ProcessStamp process;
};

std::string Encode(const WallTime& start, const ProcessStamp& process) {
    return std::string(Header) + "start " + start.ToText() + "\nprocess " +
           std::to_string(process.pid) + " " + std::to_string(process.since) + "\n";
}

std::optional<Mark> Decode(const std::string& text) {
    const std::size_t header = std::strlen(Header);
    const std::string start = "start ";
    // Where the process line begins: 19 bytes of header, 6 of "start " and 20 of time and line
    // break make 45, so text[44] must be the line break.
    const std::size_t process = header + start.size() + 19 + 1; // "YYYY-MM-DD HH:MM:SS\n"
    if (text.size() <= process || text.compare(0, header, Header) != 0 ||
        text.compare(header, start.size(), start) != 0 || text[process - 1] != '\n')
        return std::nullopt;
    const std::optional<WallTime> wall = WallTime::FromText(text.substr(header + start.size(), 19));
    long long pid = 0;
    unsigned long long since = 0;
    if (!wall || std::sscanf(text.c_str() + process, "process %lld %llu", &pid, &since) != 2 ||
        pid <= 0)
        return std::nullopt;
    const Mark mark{*wall, {pid, since}};
    // sscanf also takes leading zeros, extra spaces and trailing text. Encoding the values again
    // refuses these: "process 042 900" reads as 42 and comes out different.
    if (Encode(mark.start, mark.process) != text)
        return std::nullopt;
    return mark;
}

// Reads errno, so it must be called before anything else can change it.
Result<Done> Failed(const std::string& path, const char* step) {
    return Result<Done>::Failure(path + ": " + step + ": " + std::strerror(errno));
}

// Each step runs only while the ones before it succeeded, so the first failure is the one
// answered. The rename comes last: until then a reader finds the old mark whole, afterwards the
// new one.
Result<Done> Replace(int folderFd, const std::string& folderPath, std::uint32_t handle,
                     const std::string& text) {
    const std::string name = PreparedMark::Name(handle);
    const std::string temporary = TemporaryPrefix + RegistrationCodec::HandleName(handle);
    FileDescriptor file(FileCalls::OpenAt(
        folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    const std::string path = folderPath + "/" + temporary;
    Result<Done> written =
        file.IsOpen() ? Result<Done>::Success({}) : Failed(path, "cannot create");
    // The mode given at the open applies only to a file it creates; a temporary left by a killed
    // writer would keep its own.
    if (written.Ok() && FileCalls::ChangeMode(file.Get(), 0600) != 0)
        written = Failed(path, "cannot set its mode");
    if (written.Ok() &&
        FileCalls::Write(file.Get(), text.data(), text.size()) != ssize_t(text.size()))
        written = Failed(path, "cannot write");
    // Closed here rather than by the destructor, because a write error may show only at the close,
    // and the rename must not follow one.
    if (written.Ok() && FileCalls::Close(file.Release()) != 0)
        written = Failed(path, "cannot close");
    if (written.Ok() &&
        FileCalls::RenameAt(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
        written = Failed(folderPath + "/" + name, "cannot rename");
    // The message is already built, so the errno of this call cannot replace the cause.
    if (!written.Ok())
        FileCalls::UnlinkAt(folderFd, temporary.c_str(), 0);
    return written;
}
} // namespace

std::string PreparedMark::Name(std::uint32_t handle) {
    return ".prepared-" + RegistrationCodec::HandleName(handle);
}

Registration PreparedMark::Joined(int folderFd, const std::string& folderPath,
                                  Registration registration) {
    // A mark line in the registration itself is the way an earlier version kept it.
    if (registration.started || registration.prepared)
        return registration;
    const Result<std::optional<std::string>> text =
        OwnFile::Read(folderFd, folderPath, Name(registration.handle), MaxSize);
    // A mark that is missing, refused, unreadable or malformed counts as none, and no error is
    // passed on.
    const std::optional<Mark> mark =
        text.Ok() && text.Value() ? Decode(*text.Value()) : std::nullopt;
    if (mark && mark->start == registration.trigger.start)
        registration.prepared = mark->process;
    return registration;
}

Result<Done> PreparedMark::Write(int folderFd, const std::string& folderPath,
                                 const Registration& registration, const ProcessStamp& process) {
    const Result<Done> written = Replace(folderFd, folderPath, registration.handle,
                                         Encode(registration.trigger.start, process));
    if (!written.Ok())
        return written;
    const std::string name = RegistrationCodec::HandleName(registration.handle);
    // Opened for writing and closed unchanged, which raises inotify's close-after-write event on
    // the registration. It comes after the rename, so whoever wakes finds the new mark. Without
    // O_CREAT, a registration that is gone gives a failure instead of an empty file; the mark is
    // in place by then all the same.
    FileDescriptor file(
        FileCalls::OpenAt(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen() || FileCalls::Close(file.Release()) != 0)
        return Failed(folderPath + "/" + name, "cannot tell its watchers of the mark");
    return written;
}

Result<Done> PreparedMark::Remove(int folderFd, const std::string& folderPath,
                                  std::uint32_t handle) {
    // A mark already gone is a success, so removing twice does no harm.
    if (FileCalls::UnlinkAt(folderFd, Name(handle).c_str(), 0) == 0 || errno == ENOENT)
        return Result<Done>::Success({});
    return Failed(folderPath + "/" + Name(handle), "cannot remove");
}
