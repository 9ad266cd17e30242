// SPDX-License-Identifier: GPL-3.0-or-later
#include "OwnFile.h"

#include "FileCalls.h"
#include "FileDescriptor.h"
#include "OwnerCheck.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Answers false on a read error, with errno set: a part of the file is not the file.
bool ReadText(int fd, std::size_t maxSize, std::string& text) {
    char buffer[4096];
    // Goes on while the text is no longer than `maxSize`, so a file over the limit comes back
    // longer than it. With 4096, a text of exactly 4096 bytes is read once more and may end at up
    // to 8192.
    while (text.size() <= maxSize) {
        const ssize_t count = FileCalls::Read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        text.append(buffer, std::size_t(count));
    }
    return true;
}
} // namespace

Result<std::optional<std::string>> OwnFile::Read(int folderFd, const std::string& folderPath,
                                                 const std::string& name, std::size_t maxSize) {
    using Answer = Result<std::optional<std::string>>;
    const std::string path = folderPath + "/" + name;
    // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO without a writer
    // from blocking the open before its type can be checked. `folderPath` serves only the
    // messages; the lookup goes through `folderFd`.
    const FileDescriptor file(FileCalls::OpenAt(
        folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen())
        return errno == ENOENT ? Answer::Success(std::nullopt)
                               : Answer::Failure(path + ": " + std::strerror(errno));
    struct stat status {};
    // Asked of the open descriptor, not the path, so the checks concern the very file that is
    // read, even if the name is replaced meanwhile.
    if (::fstat(file.Get(), &status) != 0)
        return Answer::Failure(path + ": " + std::strerror(errno));
    const std::string problem =
        !S_ISREG(status.st_mode) ? std::string("not a regular file") : OwnerCheck::Problem(status);
    if (!problem.empty())
        return Answer::Failure(path + ": refused: " + problem);
    std::string text;
    if (!ReadText(file.Get(), maxSize, text))
        return Answer::Failure(path + ": " + std::strerror(errno));
    return Answer::Success(text);
}
