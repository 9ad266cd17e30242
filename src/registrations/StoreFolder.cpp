// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreFolder.h"

#include "FileCalls.h"
#include "OwnerCheck.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

namespace {
// Finds the store's folder, makes it when asked and opens it only if it passes the owner check.
// DefaultPath() builds the path from the environment, falling back to the user's home. Open()
// tries the folder first, creates it only when it is missing, and then runs Check() on the open
// descriptor. The helpers report failure through errno, so it must be read before another call can
// change it.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    // The strings of `entry` point into this buffer; returning pw_dir copies it into a string
    // before the buffer goes away.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 as well, with `found` left null, hence both tests.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_dir;
    return "/";
}

// Makes each prefix in turn: for "/a/b" first "/a", then "/a/b". The search starts at 1 to pass
// over the root's slash, and a prefix that exists already is no failure.
bool MakeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (FileCalls::MakeFolder(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Never through a symbolic link: the checks must see the folder itself.
FileDescriptor OpenFolder(const std::string& path) {
    return FileDescriptor(
        FileCalls::Open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Why the folder could not be opened; with O_DIRECTORY a symbolic link shows as ENOTDIR.
std::string Unopened(const std::string& path) {
    // Saved first, since lstat() sets errno too. If a parent is what is not a folder, lstat()
    // fails as well and the plain error text is used.
    const int error = errno;
    struct stat status {};
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(path.c_str(), &status) == 0)
        return S_ISLNK(status.st_mode) ? "is a symbolic link" : "is not a folder";
    return std::strerror(error);
}
} // namespace

std::string StoreFolder::DefaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    const std::string base =
        state && *state == '/' ? std::string(state) : HomeFolder() + "/.local/state";
    return base + "/tindrel/registrations";
}

Result<FileDescriptor> StoreFolder::Open(const std::string& path, bool create) {
    FileDescriptor folder = OpenFolder(path);
    if (!folder.IsOpen() && errno == ENOENT && create) {
        if (!MakeFolders(path))
            return Result<FileDescriptor>::Failure(path +
                                                   ": cannot create: " + std::strerror(errno));
        folder = OpenFolder(path);
    }
    if (!folder.IsOpen()) {
        // A closed descriptor in a success stands for "no folder", so the caller has to test
        // IsOpen() before using it.
        if (errno == ENOENT)
            return Result<FileDescriptor>::Success(FileDescriptor());
        return Result<FileDescriptor>::Failure(path + ": " + Unopened(path));
    }
    // Checks the descriptor rather than the path, so the folder checked is the very one handed to
    // the caller.
    const Result<Done> checked = Check(folder.Get(), path);
    if (!checked.Ok())
        return Result<FileDescriptor>::Failure(checked.Message());
    return Result<FileDescriptor>::Success(std::move(folder));
}

Result<Done> StoreFolder::Check(int folderFd, const std::string& path) {
    struct stat status {};
    if (::fstat(folderFd, &status) != 0)
        return Result<Done>::Failure(path + ": " + std::strerror(errno));
    const std::string problem = OwnerCheck::Problem(status);
    if (!problem.empty())
        return Result<Done>::Failure(path + ": " + problem);
    return Result<Done>::Success(Done{});
}
