// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Registration.h"
#include "Result.h"
#include "SessionFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The registration store on disk, shared by the program (the client) and tindrel-scheduler:
// one file per registration, named by its handle in decimal, in a folder that only the user may
// write. Every change is made under an exclusive flock on the folder's ".lock" file, so handles
// are unique across processes and a change never meets the daemon's start of a due
// registration halfway. Each operation touches one file, never the whole folder, so its cost
// does not grow with the number of registrations. Files are replaced atomically (hidden
// temporary file, fsync, rename). Names starting with "." are the store's own, not
// registrations.
//
// A ring's life, each step in the store so that the next process goes on from it:
//
//     registration <handle>:   waiting --(due)--> started (count)
//                                                    |  claimed by the program it started
//                                                    v  (its 3 starts failed: missed)
//     ring record <handle>.ring:                  taken (pid) --(user's choice saved)--> removed
//                                                    |  its taker ended before that
//                                                    v
//                                                 missed --(a process takes it over)--> taken
//                                                    |  the daemon starts it again
//                                                    v
//                                                 started (count) --(claimed)--> taken
//
// The ring record of an occurrence is kept apart from the registration of the alarm's next
// occurrence, so the alarm is registered anew under the same handle while its ring waits or
// rings. A handle has one ring record: a later occurrence that is claimed takes the place of an
// earlier one's.
class RegistrationStore {
public:
    explicit RegistrationStore(std::string folder);

    const std::string& Folder() const { return folder; }

    // A new registration under a new handle (1 ... 2^31-1, never 0, never one in the store, started
    // or not). Handles are given in turn,
    // starting at a random one in a new store, so that a handle is not given again soon after its
    // registration ended.
    //
    // With Durability::Later the new file is not flushed: it reaches the disk with the next flush
    // (UpdateMany's, say). For a registration that cannot fire yet, whose trigger the caller
    // replaces next, a power cut then loses nothing: the caller finds the handle gone and creates
    // another.
    enum class Durability { Now, Later };
    Result<std::uint32_t> Create(const RegistrationTrigger& trigger,
                                 Durability durability = Durability::Now);
    // Replaces the trigger of each registration that exists, answered in order; fails for one
    // that does not, creating nothing. A registration whose start time has come (in the local
    // zone), or that was started, is left as it is, and the answer is success: it is the daemon's
    // to start and its program's to claim, and that program registers the alarm anew once it
    // claimed it. The files written reach the disk together, the folder once.
    std::vector<Result<Done>> UpdateMany(const std::vector<Registration>& updates);
    // UpdateMany of one.
    Result<Done> Update(std::uint32_t handle, const RegistrationTrigger& trigger);
    // True for a started registration too, so that no one registers its alarm anew meanwhile,
    // and for a handle with a ring record alone, which an update registers anew.
    Result<bool> Exists(std::uint32_t handle) const;
    // Removes the registration, started or not, and the handle's ring record unless a reminder
    // has taken that ring: one missed before anyone showed it does not ring once the user
    // switched its alarm off or deleted it, but a reminder's own Off of a Once alarm, which every
    // start cancels again, leaves its ring; that ends with RingDone. Answers whether anything
    // was removed; 0 and unknown handles remove nothing.
    Result<bool> Cancel(std::uint32_t handle);

    // Reads one registration with the file checks of RegistrationFile; nullopt when it does not
    // exist.
    Result<std::optional<Registration>> Read(std::uint32_t handle) const;
    // The names in the folder that are not the store's own (registrations and strangers).
    Result<std::vector<std::string>> Names() const;
    struct Listed {
        std::string name;
        bool regular = false; // the listing named it a regular file
    };
    // The same, with what the folder's listing says of each.
    Result<std::vector<Listed>> Listing() const;

    // The program's step when the daemon started it (TINDREL_REGISTRATION holds the handle):
    // under the lock, turns the started registration, or the ring record the daemon started
    // again, into the handle's ring record taken by this process, and answers it; nullopt when
    // there is none of these (claimed already by another start of the program, cancelled, never
    // started). Of two claimers exactly one gets it. The answer's `shown` tells whether a reminder
    // had shown the ring before this claim.
    Result<std::optional<Registration>> Claim(std::uint32_t handle);
    // The reminder's last step, once the user's choice is saved: removes the ring record this
    // process took; answers whether it did (false: not ours, or cancelled meanwhile).
    Result<bool> RingDone(std::uint32_t handle);
    struct Rings {
        std::vector<Registration> missed;  // each with the reason in `missed`
        std::vector<std::string> problems; // ring records that could not be read
    };
    // The ring records that wait to be rung: missed, or taken by a process that has ended.
    Result<Rings> MissedRings() const;
    // Takes over a missed ring for this process, to ring it; nullopt when it is not missed (rung
    // by another process now, started again by the daemon, done, cancelled). `shown` as Claim's.
    Result<std::optional<Registration>> TakeMissed(std::uint32_t handle);
    Result<std::optional<Registration>> ReadRing(std::uint32_t handle) const;

    enum class MarkOutcome { Started, NotDue, Gone };
    struct Mark {
        MarkOutcome outcome = MarkOutcome::Gone;
        Registration registration; // as written (Started) or as read (NotDue)
    };
    // The daemon's step before it starts a program: under the lock, reads the registration again
    // and, when `isDue` holds for what it reads, records one more start of it at `now` (seconds
    // since the epoch), so that a change made just before wins and a crash after it loses no
    // start: the registration stays until its program claims it. Where the file cannot be
    // replaced (a full disk), the mark is written over it in place. The mark is in place for
    // every process at once but reaches the disk only with Flush(), which the daemon calls once
    // the program is started, so that the disk never delays a ring: before the flush, a power
    // cut leaves the registration due or marked, and it starts again either way.
    Result<Mark> MarkStarted(std::uint32_t handle, std::int64_t now,
                             const std::function<bool(const Registration&)>& isDue);
    // Flushes a registration's file and the folder to disk; nothing to do when it is gone.
    Result<Done> Flush(std::uint32_t handle);
    // The same for a ring record that is missed, or was started again and not claimed: the
    // daemon's start of it when a display came.
    Result<Mark> MarkRingStarted(std::uint32_t handle, std::int64_t now);
    // Turns a registration that was started and never claimed into its missed ring record, `why`
    // saying why; answers whether it did (false as well when a live reminder rings the handle's
    // earlier occurrence: the registration is then removed alone).
    Result<bool> MarkMissed(std::uint32_t handle, const std::string& why);
    // Marks the handle's ring record missed when `applies` holds for it; answers whether it did.
    Result<bool> MarkRingMissed(std::uint32_t handle, const std::string& why,
                                const std::function<bool(const Registration&)>& applies);
    // The reason a ring record taken by a process that ended is missed.
    static std::string GoneTaker(const ProcessStamp& taker);
    // A program started in the desktop session hands its display variables (SessionFile) to the
    // daemon, which starts every program with them and rings the missed rings again once they
    // came; answers whether they changed.
    Result<bool> HandOverSession(const SessionFile::Variables& variables);
    Result<SessionFile::Variables> Session() const;
    // Removes the hidden temporary files that a writer killed midway left, those last changed
    // before `before` (seconds since the epoch); answers their names.
    Result<std::vector<std::string>> RemoveStaleTemporaries(std::int64_t before);

private:
    Result<std::optional<Registration>> ReadNamed(std::uint32_t handle,
                                                  const std::string& name) const;
    Result<std::optional<Registration>>
    TakeRing(int folderFd, std::uint32_t handle, const ProcessStamp& taker,
             const std::function<bool(const Registration&)>& mayTake);
    void PlaceWritten(int folderFd, const std::vector<Registration>& updates,
                      const std::vector<std::pair<std::size_t, std::string>>& written,
                      std::vector<Result<Done>>& answers);

    std::string folder;
};
