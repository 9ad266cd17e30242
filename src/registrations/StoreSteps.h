// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileDescriptor.h"
#include "Registration.h"
#include "RegistrationCodec.h"
#include "RegistrationFile.h"
#include "Result.h"
#include "StoreFolder.h"
#include "StoreLock.h"

#include <cstdint>
#include <optional>
#include <string>

// The steps every change of the store is made of, on its open folder: writing a file through a
// hidden temporary one, removing one, flushing the folder, and running a change under the
// store's lock. None of them writes over or removes a file of a later format.
class StoreSteps {
public:
    static std::string ErrnoText(const std::string& what);
    // After a rename that creates or replaces a file: the new name itself is on disk only once
    // the folder is.
    static Result<Done> SyncFolder(int folderFd, const std::string& folder);
    // Why the file of that name must be left as it is (a later format's); empty when it may go.
    static std::string LeftAlone(int folderFd, const std::string& folder, const std::string& name);
    // Puts a record in place of the file `name` through a hidden temporary file, without waiting
    // for the disk: the daemon's mark, flushed by Flush() once the program is on its way, or a
    // ring's state.
    static Result<Done> ReplaceAs(int folderFd, const std::string& folder,
                                  const Registration& record, const std::string& name);
    static Result<Done> Replace(int folderFd, const std::string& folder,
                                const Registration& registration);
    // A ring's state, replaced as a whole or, where that cannot be done (a full disk), written
    // over the file in place: a ring's step must not fail for want of space.
    static Result<Done> WriteRing(int folderFd, const std::string& folder, const Registration& ring,
                                  const std::string& name);
    static bool RingExists(int folderFd, std::uint32_t handle);
    // Whether a file was removed; an absent one is no failure.
    static Result<bool> RemoveName(int folderFd, const std::string& folder,
                                   const std::string& name);
    static Result<bool> Remove(int folderFd, const std::string& folder, std::uint32_t handle);

    // Runs `change` on the store's folder under its lock; answers `absent` when the folder does
    // not exist or the handle is 0.
    template <typename T, typename Change>
    static Result<T> Locked(const std::string& folder, std::uint32_t handle, T absent,
                            Change change) {
        Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
        if (!opened.Ok())
            return Result<T>::Failure(opened.Message());
        const int folderFd = opened.Value().Get();
        if (folderFd < 0 || handle == 0)
            return Result<T>::Success(std::move(absent));
        Result<StoreLock> lock = StoreLock::Take(folderFd, folder);
        if (!lock.Ok())
            return Result<T>::Failure(lock.Message());
        return change(folderFd);
    }

    // Runs `change` on the file `name` as read under the store's lock; answers `absent` when the
    // folder or the file does not exist.
    template <typename T, typename Change>
    static Result<T> UnderLock(const std::string& folder, std::uint32_t handle,
                               const std::string& name, T absent, Change change) {
        return Locked<T>(folder, handle, absent, [&](int folderFd) {
            const Result<std::optional<Registration>> read =
                RegistrationFile::Read(folderFd, folder, name);
            if (!read.Ok())
                return Result<T>::Failure(read.Message());
            if (!read.Value())
                return Result<T>::Success(absent);
            return change(folderFd, *read.Value());
        });
    }

    // The same on the handle's registration file.
    template <typename T, typename Change>
    static Result<T> UnderLock(const std::string& folder, std::uint32_t handle, T absent,
                               Change change) {
        return UnderLock<T>(folder, handle, RegistrationCodec::HandleName(handle),
                            std::move(absent), change);
    }
};
