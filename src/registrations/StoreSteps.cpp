// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoreSteps.h"

#include "FileCalls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Holds the file operations from which changes to the store are built: replacing, overwriting and
// removing records, and flushing the folder. Replacing and removing first ask LeftAlone(), so that
// a record in a later format is not destroyed. ReplaceAs() writes a temporary file and renames it;
// WriteRing() adds a second way for when that fails. Failures carry errno's text, which must be
// taken before any cleanup call.
std::string StoreSteps::ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A rename or removal changes the folder, so flushing the folder is what makes it last.
// ReplaceAs() and RemoveName() do not do this themselves.
Result<Done> StoreSteps::SyncFolder(int folderFd, const std::string& folder) {
    if (FileCalls::Sync(folderFd) != 0)
        return Result<Done>::Failure(ErrnoText(
            folder + ": cannot flush the folder (the change may not survive a power cut)"));
    return Result<Done>::Success(Done{});
}

// Gives a reason only for a record in a later format. A file that is missing or fails to read for
// another reason gives an empty text, so it may be replaced or removed.
std::string StoreSteps::LeftAlone(int folderFd, const std::string& folder,
                                  const std::string& name) {
    const Result<std::optional<Registration>> current =
        RegistrationFile::Read(folderFd, folder, name);
    if (!current.Ok() && RegistrationCodec::IsLaterFormat(current.Message()))
        return current.Message() + "; left as it is";
    return {};
}

Result<Done> StoreSteps::ReplaceAs(int folderFd, const std::string& folder,
                                   const Registration& record, const std::string& name) {
    const std::string kept = LeftAlone(folderFd, folder, name);
    if (!kept.empty())
        return Result<Done>::Failure(kept);
    const Result<std::string> temporary =
        RegistrationFile::WriteTemporary(folderFd, folder, record, false);
    if (!temporary.Ok())
        return Result<Done>::Failure(temporary.Message());
    // The rename swaps the record in one step; until then the old one stays whole under its name.
    if (FileCalls::RenameAt(folderFd, temporary.Value().c_str(), folderFd, name.c_str()) != 0) {
        const std::string message = ErrnoText(folder + "/" + name);
        FileCalls::UnlinkAt(folderFd, temporary.Value().c_str(), 0);
        return Result<Done>::Failure(message);
    }
    return Result<Done>::Success(Done{});
}

Result<Done> StoreSteps::Replace(int folderFd, const std::string& folder,
                                 const Registration& registration) {
    return ReplaceAs(folderFd, folder, registration,
                     RegistrationCodec::HandleName(registration.handle));
}

Result<Done> StoreSteps::WriteRing(int folderFd, const std::string& folder,
                                   const Registration& ring, const std::string& name) {
    const Result<Done> replaced = ReplaceAs(folderFd, folder, ring, name);
    // A refusal because of a later format is final. Asking LeftAlone() again tells it from a
    // failed write or rename, after which overwriting in place is still worth trying.
    if (replaced.Ok() || !LeftAlone(folderFd, folder, name).empty())
        return replaced;
    const Result<Done> written = RegistrationFile::Overwrite(folderFd, folder, ring, name);
    // If both ways fail, the message gives both reasons, the replacement's first.
    return written.Ok()
               ? written
               : Result<Done>::Failure(replaced.Message() + "; in place: " + written.Message());
}

// Looks at the name only: a ring file that cannot be decoded still counts, and so does a symbolic
// link. A failing status call counts as no ring.
bool StoreSteps::RingExists(int folderFd, std::uint32_t handle) {
    struct stat status {};
    return ::fstatat(folderFd, RegistrationCodec::RingName(handle).c_str(), &status,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

Result<bool> StoreSteps::RemoveName(int folderFd, const std::string& folder,
                                    const std::string& name) {
    const std::string kept = LeftAlone(folderFd, folder, name);
    if (!kept.empty())
        return Result<bool>::Failure(kept);
    if (FileCalls::UnlinkAt(folderFd, name.c_str(), 0) == 0)
        return Result<bool>::Success(true);
    // A file already gone is a success answered with false, so the caller can tell it from one
    // removed here.
    if (errno == ENOENT)
        return Result<bool>::Success(false);
    return Result<bool>::Failure(ErrnoText(folder + "/" + name));
}

Result<bool> StoreSteps::Remove(int folderFd, const std::string& folder, std::uint32_t handle) {
    return RemoveName(folderFd, folder, RegistrationCodec::HandleName(handle));
}
