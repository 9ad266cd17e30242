// SPDX-License-Identifier: GPL-3.0-or-later
#include "RangRecord.h"

#include "FileCalls.h"
#include "FileDescriptor.h"
#include "OwnFile.h"
#include "OwnerCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
// Turns the last rung occurrence of a handle into a three-line text and back, and keeps it in one
// hidden file. A write encodes the record, tries a temporary file and a rename, and falls back to
// the old file in place when that fails. A read passes the text to a strict decoder, and a removal
// goes through that same read first, so that a record the decoder refuses stays where it is.
const char* const Header = "tindrel-rang 1\n";
// Far above what Encode writes: with a ten-digit instant a record takes 65 bytes.
constexpr std::size_t MaxSize = 4096;
// A writer killed midway leaves it; the daemon removes such hidden temporaries when it starts.
const char* const TemporaryPrefix = ".new-rang-";

// Decode takes this text back for an instant from 0 up to 18 digits; it refuses a minus sign.
std::string Encode(const RangRecord::Rang& rang) {
    return std::string(Header) + "occurrence " + rang.occurrence.ToText() + "\ninstant " +
           std::to_string(rang.instant) + "\n";
}

std::optional<RangRecord::Rang> Decode(const std::string& text) {
    const std::string occurrence = "occurrence ";
    const std::string instant = "instant ";
    const std::size_t header = std::strlen(Header);
    // The header is 15 bytes and the key 11, so the instant line begins at 15 + 11 + 19 + 1 = 46.
    const std::size_t second = header + occurrence.size() + 19 + 1; // "YYYY-MM-DD HH:MM:SS\n"
    // The order matters: each comparison proves the text long enough for the next, and the size is
    // tested before text[second - 1] is read.
    if (text.compare(0, header, Header) != 0 ||
        text.compare(header, occurrence.size(), occurrence) != 0 || text.size() <= second ||
        text[second - 1] != '\n' || text.compare(second, instant.size(), instant) != 0 ||
        text.back() != '\n')
        return std::nullopt;
    const std::optional<WallTime> wall =
        WallTime::FromText(text.substr(header + occurrence.size(), 19));
    // What stands between the key and the final newline: in a 65-byte record 65 - 1 - 46 - 8 = 10
    // digits. A further line would put a newline among them and is refused below.
    const std::string digits =
        text.substr(second + instant.size(), text.size() - 1 - second - instant.size());
    // Any 18 digits fit a 64-bit integer, so std::stoll cannot throw.
    if (!wall || digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return RangRecord::Rang{*wall, std::stoll(digits)};
}

// Reads errno, so it has to be called before another call can change it.
Result<Done> Failed(const std::string& path, const char* step) {
    return Result<Done>::Failure(path + ": " + step + ": " + std::strerror(errno));
}

Result<Done> WriteAll(int fd, const std::string& text, const std::string& path) {
    if (FileCalls::PWrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
        return Failed(path, "cannot write");
    // Cuts what a longer old record leaves behind: 64 bytes written over 65 would otherwise end in
    // two newlines, which Decode refuses. Done after the write, as emptying the file first could
    // give up the block that Overwrite counts on.
    if (FileCalls::Truncate(fd, off_t(text.size())) != 0)
        return Failed(path, "cannot truncate");
    return Result<Done>::Success({});
}

// Over the old record: it needs no new block while the text fits the old one.
Result<Done> Overwrite(int folderFd, const std::string& folderPath, const std::string& name,
                       const std::string& text) {
    const std::string path = folderPath + "/" + name;
    // Neither O_CREAT nor O_TRUNC: an absent record is a failure here, and nothing in the file
    // changes before the checks below.
    FileDescriptor file(
        FileCalls::OpenAt(folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen())
        return Failed(path, "cannot open");
    struct stat status {};
    // Checked on the open descriptor, so the file checked is the file written.
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        !OwnerCheck::Problem(status).empty())
        return Result<Done>::Failure(path + ": not a record of this user's to write over");
    const Result<Done> written = WriteAll(file.Get(), text, path);
    if (!written.Ok())
        return written;
    // Release gives up the descriptor, so that it is not closed twice; a write error may show only
    // at the close.
    return FileCalls::Close(file.Release()) == 0 ? written : Failed(path, "cannot close");
}

Result<Done> Replace(int folderFd, const std::string& folderPath, const std::string& name,
                     const std::string& text) {
    // The name must begin with ".rang-": ".rang-7" becomes ".new-rang-7".
    const std::string temporary = TemporaryPrefix + name.substr(std::strlen(".rang-"));
    const std::string path = folderPath + "/" + temporary;
    FileDescriptor file(FileCalls::OpenAt(
        folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    Result<Done> written =
        file.IsOpen() ? Result<Done>::Success({}) : Failed(path, "cannot create");
    // The mode given at the open counts only for a new file and is narrowed by the umask; a
    // leftover temporary keeps its old one.
    if (written.Ok() && FileCalls::ChangeMode(file.Get(), 0600) != 0)
        written = Failed(path, "cannot set its mode");
    if (written.Ok())
        written = WriteAll(file.Get(), text, path);
    // Closed before the rename, so that an error found here still leaves the old record in its
    // place.
    if (written.Ok() && FileCalls::Close(file.Release()) != 0)
        written = Failed(path, "cannot close");
    if (written.Ok() &&
        FileCalls::RenameAt(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
        written = Failed(folderPath + "/" + name, "cannot rename");
    if (!written.Ok())
        FileCalls::UnlinkAt(folderFd, temporary.c_str(), 0);
    return written;
}
} // namespace

std::string RangRecord::Name(std::uint32_t handle) {
    return ".rang-" + std::to_string(handle);
}

Result<std::optional<RangRecord::Rang>>
RangRecord::Read(int folderFd, const std::string& folderPath, std::uint32_t handle) {
    using Answer = Result<std::optional<Rang>>;
    const Result<std::optional<std::string>> text =
        OwnFile::Read(folderFd, folderPath, Name(handle), MaxSize);
    if (!text.Ok())
        return Answer::Failure(text.Message());
    if (!text.Value())
        return Answer::Success(std::nullopt);
    const std::optional<Rang> rang = Decode(*text.Value());
    if (!rang)
        return Answer::Failure(folderPath + "/" + Name(handle) +
                               ": skipped: not a record of format 1");
    return Answer::Success(rang);
}

Result<Done> RangRecord::Write(int folderFd, const std::string& folderPath, std::uint32_t handle,
                               const Rang& rang) {
    const std::string text = Encode(rang);
    // Tried first because the old record stays whole until the rename puts the complete new one in
    // its place.
    const Result<Done> replaced = Replace(folderFd, folderPath, Name(handle), text);
    if (replaced.Ok())
        return replaced;
    const Result<Done> overwritten = Overwrite(folderFd, folderPath, Name(handle), text);
    return overwritten.Ok()
               ? overwritten
               : Result<Done>::Failure(replaced.Message() + "; in place: " + overwritten.Message());
}

Result<bool> RangRecord::Remove(int folderFd, const std::string& folderPath, std::uint32_t handle) {
    const Result<std::optional<Rang>> read = Read(folderFd, folderPath, handle);
    if (!read.Ok())
        return Result<bool>::Failure(read.Message() + "; left as it is");
    if (!read.Value())
        return Result<bool>::Success(false);
    if (FileCalls::UnlinkAt(folderFd, Name(handle).c_str(), 0) == 0)
        return Result<bool>::Success(true);
    // Gone between the read and the unlink: the same answer as for an absent record.
    if (errno == ENOENT)
        return Result<bool>::Success(false);
    return Result<bool>::Failure(folderPath + "/" + Name(handle) +
                                 ": cannot remove: " + std::strerror(errno));
}
