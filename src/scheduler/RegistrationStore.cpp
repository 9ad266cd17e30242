/*
 * Keeps each registration as a file named after its handle in one folder. New contents go to a
 * temporary file that is then renamed into place, so a reader meets the old registration or the
 * new one, not a half-written one. The lock covers reserving a handle, replacing, cancelling and
 * taking; plain reads go without it, and the slow writes happen outside it. Where the folder is
 * not there to open, reads and cancellations answer "nothing registered" rather than fail.
 */
#include "RegistrationStore.h"

#include "RegistrationCodec.h"
#include "RegistrationFile.h"
#include "StoreFolder.h"
#include "StoreLock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>

namespace {
constexpr std::uint32_t MaxHandle = 0x7FFFFFFF; // the decimal text never starts with "-"
// Free handles are a few steps apart at worst; this many taken in a row means something is off.
constexpr int MaxHandleAttempts = 100000;

// Wraps from MaxHandle to 1, passing over 0, which names no registration.
std::uint32_t FollowingHandle(std::uint32_t handle) {
    return handle >= MaxHandle ? 1 : handle + 1;
}

// Picks where numbering begins when the lock holds no last handle. GRND_NONBLOCK keeps an early
// start from waiting for entropy; the process id then serves instead. The remainder plus 1 keeps
// the result within 1 to MaxHandle.
std::uint32_t RandomHandle() {
    std::uint32_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
        value = std::uint32_t(getpid()) * 2654435761u;
    return value % MaxHandle + 1;
}

// Any error but ENOENT counts as taken, so a handle is not given out on a doubt. A dangling
// symbolic link takes its name too, as links are not followed.
bool NameTaken(int folderFd, std::uint32_t handle) {
    struct stat status {};
    return ::fstatat(folderFd, RegistrationCodec::HandleName(handle).c_str(), &status,
                     AT_SYMLINK_NOFOLLOW) == 0 ||
           errno != ENOENT;
}

// Answers why the trigger cannot be stored, or an empty text when it can. Create and Update call
// it before touching the folder, so a refused trigger leaves nothing behind.
std::string Checked(const RegistrationTrigger& trigger) {
    if (trigger.application.empty())
        return "the application path is empty";
    // Both texts are passed to the started program as C strings, which a NUL would cut short.
    if (trigger.application.find('\0') != std::string::npos ||
        trigger.arguments.find('\0') != std::string::npos)
        return "a text holds a NUL byte";
    if (!trigger.start.IsValid())
        return "the start time " + trigger.start.ToText() + " is not a real date and time";
    // Create has no handle yet at this point, so the size is measured with the largest one.
    const std::size_t size = RegistrationCodec::Encode({MaxHandle, trigger}).size();
    if (size > RegistrationCodec::MaxFileSize)
        return "the registration is too large (" + std::to_string(size) + " bytes; at most " +
               std::to_string(RegistrationCodec::MaxFileSize) + ")";
    return {};
}

// Reads errno, so it must run before any cleanup call that could change it.
std::string ErrnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The handle after the last one given whose name is free, recorded as given under the lock.
Result<std::uint32_t> ReserveHandle(int folderFd, const std::string& folder) {
    using Answer = Result<std::uint32_t>;
    Result<StoreLock> lock = StoreLock::Take(folderFd, folder);
    if (!lock.Ok())
        return Answer::Failure(lock.Message());
    const std::uint32_t last = lock.Value().LastHandle();
    // A last handle of 0 means none was recorded yet.
    std::uint32_t handle = last == 0 ? RandomHandle() : FollowingHandle(last);
    // Last handle 7 with 8 and 9 still on disk gives 10. Older registrations can still hold their
    // names once the numbers have wrapped.
    for (int attempt = 0; NameTaken(folderFd, handle); ++attempt, handle = FollowingHandle(handle))
        if (attempt == MaxHandleAttempts)
            return Answer::Failure(folder + ": no free handle found");
    // Recorded before the lock is released, so that a second Create, finding no file under this
    // name yet, still moves on to another number.
    if (!lock.Value().SetLastHandle(handle))
        return Answer::Failure(ErrnoText(folder + "/.lock"));
    return Answer::Success(handle);
}
} // namespace

RegistrationStore::RegistrationStore(std::string folder) : folder(std::move(folder)) {}

Result<std::uint32_t> RegistrationStore::Create(const RegistrationTrigger& trigger) {
    using Answer = Result<std::uint32_t>;
    const std::string problem = Checked(trigger);
    if (!problem.empty())
        return Answer::Failure("cannot register: " + problem);
    Result<FileDescriptor> opened = StoreFolder::Open(folder, true);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    const int folderFd = opened.Value().Get();
    const Result<std::uint32_t> handle = ReserveHandle(folderFd, folder);
    if (!handle.Ok())
        return handle;
    // Written after the lock is given back: the flush is the slow part, and the handle is
    // already reserved.
    const Result<std::string> temporary =
        RegistrationFile::WriteTemporary(folderFd, folder, {handle.Value(), trigger});
    if (!temporary.Ok())
        return Answer::Failure(temporary.Message());
    const std::string name = RegistrationCodec::HandleName(handle.Value());
    // RENAME_NOREPLACE makes a file that appeared under this name since the reservation an error
    // instead of overwriting it.
    if (::renameat2(folderFd, temporary.Value().c_str(), folderFd, name.c_str(),
                    RENAME_NOREPLACE) != 0) {
        // The text is built before the temporary file is removed, as unlinkat may set errno anew.
        // The reserved number is not given back; the next Create simply goes on from it.
        const std::string message = ErrnoText(folder + "/" + name);
        ::unlinkat(folderFd, temporary.Value().c_str(), 0);
        return Answer::Failure(message);
    }
    return handle;
}

Result<Done> RegistrationStore::Update(std::uint32_t handle, const RegistrationTrigger& trigger) {
    using Answer = Result<Done>;
    const std::string name = RegistrationCodec::HandleName(handle);
    const std::string problem = Checked(trigger);
    if (!problem.empty())
        return Answer::Failure("cannot update registration " + name + ": " + problem);
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    const int folderFd = opened.Value().Get();
    // Update only moves what exists: unlike Create, it does not ask for the folder to be made.
    if (handle == 0 || folderFd < 0)
        return Answer::Failure("no registration " + name);
    // Every start of the program moves each registration to where it already is: no write then.
    const Result<std::optional<Registration>> current =
        RegistrationFile::Read(folderFd, folder, name);
    // A failed read or a missing file is not answered here; both go on to the write, and whether
    // the registration exists is settled under the lock.
    if (current.Ok() && current.Value() && current.Value()->trigger == trigger)
        return Answer::Success(Done{});
    // Written before the lock is taken: the flush is the slow part.
    const Result<std::string> temporary =
        RegistrationFile::WriteTemporary(folderFd, folder, {handle, trigger});
    if (!temporary.Ok())
        return Answer::Failure(temporary.Message());
    std::string failure;
    {
        // The name is checked again under the lock because a plain rename would create it: a
        // registration cancelled or taken while the temporary file was written would come back.
        // The block ends the lock before the cleanup below.
        Result<StoreLock> lock = StoreLock::Take(folderFd, folder);
        if (!lock.Ok())
            failure = lock.Message();
        else if (!NameTaken(folderFd, handle))
            failure = "no registration " + name;
        else if (::renameat(folderFd, temporary.Value().c_str(), folderFd, name.c_str()) != 0)
            failure = ErrnoText(folder + "/" + name);
    }
    // After a successful rename the temporary name is gone, so only the failure path has a file to
    // remove.
    if (failure.empty())
        return Answer::Success(Done{});
    ::unlinkat(folderFd, temporary.Value().c_str(), 0);
    return Answer::Failure(failure);
}

Result<bool> RegistrationStore::Exists(std::uint32_t handle) const {
    if (handle == 0)
        return Result<bool>::Success(false);
    struct stat status {};
    const std::string path = folder + "/" + RegistrationCodec::HandleName(handle);
    // Looks at the name alone, without opening the folder or reading the file, so a registration
    // whose contents cannot be read still exists.
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return Result<bool>::Success(true);
    // ENOTDIR means part of the folder's path is not a folder, so nothing can be registered there.
    if (errno == ENOENT || errno == ENOTDIR)
        return Result<bool>::Success(false);
    return Result<bool>::Failure(ErrnoText(path));
}

Result<bool> RegistrationStore::Cancel(std::uint32_t handle) {
    if (handle == 0)
        return Result<bool>::Success(false);
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Result<bool>::Failure(opened.Message());
    const int folderFd = opened.Value().Get();
    if (folderFd < 0)
        return Result<bool>::Success(false);
    // Without the lock the removal could fall between Update's check and its rename, and the
    // cancelled registration would reappear.
    Result<StoreLock> lock = StoreLock::Take(folderFd, folder);
    if (!lock.Ok())
        return Result<bool>::Failure(lock.Message());
    const std::string name = RegistrationCodec::HandleName(handle);
    if (::unlinkat(folderFd, name.c_str(), 0) == 0)
        return Result<bool>::Success(true);
    // Already gone is an answer, not a failure: false tells the caller that nothing was removed.
    if (errno == ENOENT)
        return Result<bool>::Success(false);
    return Result<bool>::Failure(ErrnoText(folder + "/" + name));
}

Result<std::optional<Registration>> RegistrationStore::Read(std::uint32_t handle) const {
    using Answer = Result<std::optional<Registration>>;
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    if (!opened.Value().IsOpen() || handle == 0)
        return Answer::Success(std::nullopt);
    return RegistrationFile::Read(opened.Value().Get(), folder,
                                  RegistrationCodec::HandleName(handle));
}

Result<std::vector<std::string>> RegistrationStore::Names() const {
    using Answer = Result<std::vector<std::string>>;
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    std::vector<std::string> names;
    if (!opened.Value().IsOpen())
        return Answer::Success(names);
    // Release hands the descriptor to the directory stream, and closedir then closes it.
    DIR* listing = ::fdopendir(opened.Value().Release());
    if (!listing)
        return Answer::Failure(ErrnoText(folder));
    // Names with a leading dot, such as ".lock", are not registrations. The rest are listed
    // unchecked and in no set order.
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    return Answer::Success(names);
}

Result<RegistrationStore::Take>
RegistrationStore::TakeIfDue(std::uint32_t handle,
                             const std::function<bool(const Registration&)>& isDue) {
    using Answer = Result<Take>;
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    const int folderFd = opened.Value().Get();
    if (folderFd < 0)
        return Answer::Success(Take{});
    // Held from the read to the removal, so the trigger that `isDue` judges is the one removed:
    // Update cannot move it to a later time in between. `isDue` runs under the lock, so a slow one
    // holds up other changes.
    Result<StoreLock> lock = StoreLock::Take(folderFd, folder);
    if (!lock.Ok())
        return Answer::Failure(lock.Message());
    const std::string name = RegistrationCodec::HandleName(handle);
    const Result<std::optional<Registration>> read = RegistrationFile::Read(folderFd, folder, name);
    if (!read.Ok())
        return Answer::Failure(read.Message());
    if (!read.Value())
        return Answer::Success(Take{});
    const Registration& registration = *read.Value();
    // Not due leaves the file alone, but still hands back the registration as read.
    if (!isDue(registration))
        return Answer::Success(Take{TakeOutcome::NotDue, registration});
    // Of two callers taking the same handle, one removes the file and gets Taken; the other finds
    // nothing. The answer carries the registration, since the file can no longer be read.
    if (::unlinkat(folderFd, name.c_str(), 0) != 0)
        return errno == ENOENT ? Answer::Success(Take{})
                               : Answer::Failure(ErrnoText(folder + "/" + name));
    return Answer::Success(Take{TakeOutcome::Taken, registration});
}
