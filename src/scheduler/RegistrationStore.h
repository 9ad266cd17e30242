#pragma once

#include "Registration.h"
#include "Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The registration store on disk, shared by the program (the client) and tindrel-scheduler:
// one file per registration, named by its handle in decimal, in a folder that only the user may
// write. Every change is made under an exclusive flock on the folder's ".lock" file, so handles
// are unique across processes and a change never meets the daemon's taking of a due
// registration halfway. Each operation touches one file, never the whole folder, so its cost
// does not grow with the number of registrations. Files are replaced atomically (hidden
// temporary file, fsync, rename). Names starting with "." are the store's own, not
// registrations.
class RegistrationStore {
public:
    explicit RegistrationStore(std::string folder);

    const std::string& Folder() const { return folder; }

    // A new registration under a new handle (1 ... 2^31-1, never 0). Handles are given in turn,
    // starting at a random one in a new store, so that a handle is not given again soon after its
    // registration ended.
    Result<std::uint32_t> Create(const RegistrationTrigger& trigger);
    // Replaces the trigger of a registration that exists; fails, creating nothing, when it does
    // not.
    Result<Done> Update(std::uint32_t handle, const RegistrationTrigger& trigger);
    Result<bool> Exists(std::uint32_t handle) const;
    // Answers whether a registration was removed; 0 and unknown handles remove nothing.
    Result<bool> Cancel(std::uint32_t handle);

    // Reads one registration with the file checks of RegistrationFile; nullopt when it does not
    // exist.
    Result<std::optional<Registration>> Read(std::uint32_t handle) const;
    // The names in the folder that are not the store's own (registrations and strangers).
    Result<std::vector<std::string>> Names() const;

    enum class TakeOutcome { Taken, NotDue, Gone };
    struct Take {
        TakeOutcome outcome = TakeOutcome::Gone;
        Registration registration; // as read under the lock (Taken, NotDue)
    };
    // The daemon's step at a start time: under the lock, reads the registration again and
    // removes it when `isDue` holds for what it reads, so that a registration taken is started
    // once and a change made just before wins.
    Result<Take> TakeIfDue(std::uint32_t handle,
                           const std::function<bool(const Registration&)>& isDue);

private:
    std::string folder;
};
