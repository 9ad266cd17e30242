// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistrationFile.h"

#include "ChoiceCheck.h"
#include "FileCalls.h"
#include "FileDescriptor.h"
#include "OwnerCheck.h"
#include "PreparedMark.h"
#include "RealTime.h"
#include "RegistrationCodec.h"
#include "SystemTimeZone.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using ReadResult = Result<std::optional<Registration>>;

// Empty when the file may be read.
std::string Refusal(const struct stat& status) {
    if (!S_ISREG(status.st_mode))
        return "refused: not a regular file";
    const std::string problem = OwnerCheck::Problem(status);
    if (!problem.empty())
        return "refused: " + problem;
    // A second link would let another name reach the same file. The count is also 0, and refused,
    // when the file was unlinked after it was opened.
    if (status.st_nlink != 1)
        return "refused: has " + std::to_string(status.st_nlink) + " hard links";
    if (std::size_t(status.st_size) > RegistrationCodec::MaxFileSize)
        return "skipped: too large (" + std::to_string(status.st_size) + " bytes; at most " +
               std::to_string(RegistrationCodec::MaxFileSize) + ")";
    return {};
}

// Reads at most MaxFileSize + 1 bytes, so a file that grows after the check is still capped.
// A read that returns less than the `size` the file had is taken as its end: a regular file
// reads short only there.
bool ReadCapped(int fd, std::size_t size, std::string& text) {
    char buffer[8192];
    // Goes on at exactly MaxFileSize, so that one byte more is seen and Read can tell a file that
    // grew past the bound from one that just fits.
    while (text.size() <= RegistrationCodec::MaxFileSize) {
        // Asks for one byte more than is left, so that the last read comes back short and no
        // further read is needed to find the end. With a size of 10000 the first read takes 8192
        // bytes; the second asks for 10000 - 8192 + 1 = 1809, gets 1808 and ends the loop.
        const std::size_t wanted = text.size() < size ? size - text.size() + 1 : sizeof buffer;
        const ssize_t count = FileCalls::Read(fd, buffer, std::min(wanted, sizeof buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        text.append(buffer, std::size_t(count));
        if (std::size_t(count) < std::min(wanted, sizeof buffer))
            break;
    }
    return true;
}

// Without O_NOATIME the first read of a file just written dirties its inode, a sixth of the
// start of a large store. Only the owner may ask for it; anyone else's file is refused later.
int OpenForReading(int folderFd, const std::string& name) {
    // O_NONBLOCK keeps the open from waiting on a pipe put in the file's place after the look, and
    // O_NOFOLLOW makes it fail on a symbolic link.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = FileCalls::OpenAt(folderFd, name.c_str(), flags | O_NOATIME);
    // Only EPERM is tried again without O_NOATIME. Any other errno is left for Read, which answers
    // nullopt on ENOENT.
    return fd >= 0 || errno != EPERM ? fd : FileCalls::OpenAt(folderFd, name.c_str(), flags);
}

// Carries on after a short write from where it stopped. On false errno is set, since the callers
// build their message from it.
bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t count = FileCalls::Write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno. Taking it as a full disk gives the message a reason
        // and keeps the loop from spinning.
        if (count == 0)
            errno = ENOSPC;
        if (count <= 0)
            return false;
        done += std::size_t(count);
    }
    return true;
}

// The leading dot matters: RegistrationStore::Listing passes over such names, so a half-written
// file is not taken for a registration.
const char* const TemporaryPrefix = ".new-";
// The smallest page of the page cache: a crash of the writer never leaves a write within one
// half done.
constexpr std::size_t PageSize = 4096;

// Whether the open file holds exactly `text`.
bool Holds(int fd, const struct stat& status, const std::string& text) {
    if (std::size_t(status.st_size) != text.size())
        return false;
    // One byte of room beyond the text: a file that grew since the fstat then reads longer than
    // `text` and does not match. A failed or short read counts as no match too.
    std::string read(text.size() + 1, '\0');
    const ssize_t count = FileCalls::PRead(fd, read.data(), read.size(), 0);
    return count == ssize_t(text.size()) && read.compare(0, text.size(), text) == 0;
}

std::string TemporaryName(std::uint32_t handle) {
    std::uint64_t nonce = 0;
    // GRND_NONBLOCK fails rather than waits when the random pool is not ready. The pid and a stack
    // address then stand in: the name need only be unlikely to clash, as O_EXCL in WriteTemporary
    // turns a clash into a failure.
    if (getrandom(&nonce, sizeof nonce, GRND_NONBLOCK) != sizeof nonce)
        nonce =
            std::uint64_t(getpid()) << 32 ^ std::uint64_t(reinterpret_cast<std::uintptr_t>(&nonce));
    // The longest name fits: 5 characters of prefix, 10 digits of handle, a dash and 16 hex digits
    // make 32, and the closing NUL.
    char name[64];
    std::snprintf(name, sizeof name, "%s%u-%016llx", TemporaryPrefix, handle,
                  static_cast<unsigned long long>(nonce));
    return name;
}
} // namespace

Result<Done> RegistrationFile::Overwrite(int folderFd, const std::string& folderPath,
                                         const Registration& registration,
                                         const std::string& name) {
    const std::string path = folderPath + "/" + name;
    // Opened without O_TRUNC: the old text stays until the checks have passed, and its blocks are
    // written over rather than freed and asked for again.
    FileDescriptor file(FileCalls::OpenAt(
        folderFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const auto fail = [&](const char* step) {
        return Result<Done>::Failure(path + ": " + step + ": " + std::strerror(errno));
    };
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0)
        return fail("cannot open");
    const std::string refusal = Refusal(status);
    if (!refusal.empty())
        return Result<Done>::Failure(path + ": " + refusal);
    const std::string text = RegistrationCodec::Encode(registration);
    if (!WriteAll(file.Get(), text))
        return fail("cannot write");
    // Cuts what a longer old text leaves behind. When 100 bytes go over 120, the last 20 are still
    // the old ones until here.
    if (FileCalls::Truncate(file.Get(), off_t(text.size())) != 0)
        return fail("cannot cut");
    if (FileCalls::Sync(file.Get()) != 0)
        return fail("cannot flush");
    if (FileCalls::Close(file.Release()) != 0)
        return fail("cannot close");
    return Result<Done>::Success(Done{});
}

Result<Done> RegistrationFile::Amend(int folderFd, const std::string& folderPath,
                                     const std::string& name, const std::string& before,
                                     const std::string& after) {
    const std::string path = folderPath + "/" + name + ": cannot write in place: ";
    if (after.size() < before.size())
        return Result<Done>::Failure(path + "the new text is shorter");
    // The length of the common start. Where `after` only appends to `before`, this is
    // before.size().
    const std::size_t first =
        std::size_t(std::mismatch(before.begin(), before.end(), after.begin(), after.end()).first -
                    before.begin());
    std::size_t end = after.size();
    // An equal tail can be left out only when both texts have the same length; otherwise the bytes
    // behind the change move and must be written again. When "started 1901170200 1" becomes
    // "started 1901170200 2", one byte is written; from 9 to 10 starts, everything from that digit
    // to the end.
    while (after.size() == before.size() && end > first && before[end - 1] == after[end - 1])
        --end;
    // The texts are the same. Leaving here also keeps `end - 1` below from wrapping when both are
    // empty.
    if (first == end)
        return Result<Done>::Success(Done{});
    // Compares the pages of the first and last byte to write: bytes 4090 to 4099 lie in pages 0
    // and 1 and are refused. WriteMark then replaces the file as a whole.
    if (first / PageSize != (end - 1) / PageSize)
        return Result<Done>::Failure(path + "the change spans two pages of the file");
    // Opened for reading too, as Holds compares the old text through the same descriptor that is
    // then written.
    FileDescriptor file(FileCalls::OpenAt(folderFd, name.c_str(),
                                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!file.IsOpen() || ::fstat(file.Get(), &status) != 0)
        return Result<Done>::Failure(path + std::strerror(errno));
    const std::string refusal = Refusal(status);
    if (!refusal.empty())
        return Result<Done>::Failure(path + refusal);
    if (!Holds(file.Get(), status, before))
        return Result<Done>::Failure(path + "it changed since it was read");
    const ssize_t written =
        FileCalls::PWrite(file.Get(), after.data() + first, end - first, off_t(first));
    // Not continued after a short write, which sets no errno and so gets a text of its own.
    if (written != ssize_t(end - first))
        return Result<Done>::Failure(path + (written < 0 ? std::strerror(errno) : "short write"));
    if (FileCalls::Close(file.Release()) != 0)
        return Result<Done>::Failure(path + std::strerror(errno));
    return Result<Done>::Success(Done{});
}

Result<Done> RegistrationFile::Flush(int folderFd, const std::string& folderPath,
                                     const std::string& name) {
    const FileDescriptor file(
        FileCalls::OpenAt(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // No failure: a claim may have renamed the registration to its ring record meanwhile.
    if (!file.IsOpen() && errno == ENOENT)
        return Result<Done>::Success(Done{});
    if (!file.IsOpen() || FileCalls::Sync(file.Get()) != 0)
        return Result<Done>::Failure(folderPath + "/" + name +
                                     ": cannot flush: " + std::strerror(errno));
    return Result<Done>::Success(Done{});
}

bool RegistrationFile::IsTemporaryName(const std::string& name) {
    // Searching backwards from position 0 can match only at the start of the name.
    return name.rfind(TemporaryPrefix, 0) == 0;
}

ReadResult RegistrationFile::Read(int folderFd, const std::string& folderPath,
                                  const std::string& name, bool listedRegular) {
    const std::string path = folderPath + "/" + name;
    struct stat status {};
    // Looked at before opening, so that a device or a pipe is never opened; a folder's listing
    // that names the type is as good a look.
    if (!listedRegular && ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? ReadResult::Success(std::nullopt)
                               : ReadResult::Failure(path + ": " + std::strerror(errno));
    if (!listedRegular && S_ISLNK(status.st_mode))
        return ReadResult::Failure(path + ": refused: is a symbolic link");
    // For a listed file `status` is still all zeros, which Refusal would take for no regular file.
    // The check on the open file below covers it.
    std::string refusal = listedRegular ? std::string() : Refusal(status);
    if (!refusal.empty())
        return ReadResult::Failure(path + ": " + refusal);
    FileDescriptor file(OpenForReading(folderFd, name));
    if (!file.IsOpen())
        return errno == ENOENT ? ReadResult::Success(std::nullopt)
                               : ReadResult::Failure(path + ": " + std::strerror(errno));
    // Checked again on the open file: it may have been replaced since the look.
    if (::fstat(file.Get(), &status) != 0 || !(refusal = Refusal(status)).empty())
        return ReadResult::Failure(path + ": " +
                                   (refusal.empty() ? std::strerror(errno) : refusal));
    std::string text;
    if (!ReadCapped(file.Get(), std::size_t(status.st_size), text))
        return ReadResult::Failure(path + ": " + std::strerror(errno));
    // The size passed the check, so the file grew while it was read.
    if (text.size() > RegistrationCodec::MaxFileSize)
        return ReadResult::Failure(path + ": skipped: too large (more than " +
                                   std::to_string(RegistrationCodec::MaxFileSize) + " bytes)");
    Result<Registration> decoded = RegistrationCodec::Decode(text);
    if (!decoded.Ok())
        return ReadResult::Failure(path + ": skipped: " + decoded.Message());
    const std::uint32_t handle = decoded.Value().handle;
    // The handle in the text must agree with the name: handle 42 is a registration in "42" and a
    // ring record in "42.ring", and under any other name it is skipped. Only a registration is
    // joined with its prepared mark.
    if (RegistrationCodec::HandleName(handle) == name)
        return ReadResult::Success(PreparedMark::Joined(folderFd, folderPath, decoded.Value()));
    if (RegistrationCodec::RingName(handle) != name)
        return ReadResult::Failure(path + ": skipped: holds handle " +
                                   std::to_string(decoded.Value().handle));
    const std::string problem =
        ChoiceCheck::Problem(decoded.Value(), SystemTimeZone(), RealTimeSeconds());
    // A choice with a problem still answers success, with the record as ChoiceCheck::Refused gives
    // it, so that a bad choice does not cost the user the ring.
    return ReadResult::Success(problem.empty() ? decoded.Value()
                                               : ChoiceCheck::Refused(decoded.Value(), problem));
}

Result<std::string> RegistrationFile::WriteTemporary(int folderFd, const std::string& folderPath,
                                                     const Registration& registration, bool flush) {
    const std::string name = TemporaryName(registration.handle);
    FileDescriptor file(FileCalls::OpenAt(
        folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    // Kept apart from IsOpen, which no longer tells after Release. When O_EXCL finds the name in
    // use it is false, so `fail` does not remove a file that another writer made.
    const bool created = file.IsOpen();
    // Removed on every failure once made, also after a failed close has let the file go.
    const auto fail = [&](const char* step) {
        // Built before the unlink, which may change errno.
        const std::string message =
            folderPath + "/" + name + ": " + step + ": " + std::strerror(errno);
        if (created)
            FileCalls::UnlinkAt(folderFd, name.c_str(), 0);
        return Result<std::string>::Failure(message);
    };
    if (!file.IsOpen())
        return fail("cannot create");
    // The umask may have left less than 0600; the reader refuses anything looser.
    if (FileCalls::ChangeMode(file.Get(), 0600) != 0)
        return fail("cannot set its mode");
    if (!WriteAll(file.Get(), RegistrationCodec::Encode(registration)))
        return fail("cannot write");
    // Without `flush` the caller must call Flush before the rename, as PlaceWritten does, or a
    // power cut could leave the final name on a file whose text never reached the disk.
    if (flush && FileCalls::Sync(file.Get()) != 0)
        return fail("cannot flush");
    // Some file systems report a failed write-back only here.
    if (FileCalls::Close(file.Release()) != 0)
        return fail("cannot close");
    // From here the hidden file is the caller's, to rename or to unlink.
    return Result<std::string>::Success(name);
}
