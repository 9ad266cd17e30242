// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RangRecord.h"
#include "Registration.h"
#include "Result.h"
#include "RingTable.h"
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
// temporary file, fsync, rename), but for the daemon's mark (MarkStarted). Names starting with
// "." are the store's own, not registrations.
//
// A ring's life is a handle's two files, its registration and its ring record "<handle>.ring",
// each in one of the states of RingState; every operation below reads them under the lock and
// decides by RingTable (docs/scheduler.md draws both): it is accepted and leaves the state the
// table names, changes nothing and succeeds where that is harmless, or is refused, changing
// nothing and saying why in Result::Refusal() (an update refused fails, with the reason).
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
    // Removes the registration, started or not, the handle's rang record (NoteRang), and the
    // handle's ring record unless a reminder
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
    // The daemon's mark of a registration not started yet whose program it started before the
    // start time, made ready to ring at it: `process` waits to claim it (ClaimPrepared). Made only
    // when the registration still starts at `start`; answers whether it did. Any change of the
    // registration drops the mark, and so does the daemon's own start of it.
    Result<bool> MarkPrepared(std::uint32_t handle, const ProcessStamp& process,
                              const WallTime& start);
    // The claim of the process the registration is marked prepared for, once its start time has
    // come: as Claim, but only while the mark names this process and no start was made; nullopt
    // otherwise (changed, cancelled, started by the daemon meanwhile), when the process is to end
    // without a sign.
    Result<std::optional<Registration>> ClaimPrepared(std::uint32_t handle);
    // The reminder's last step, once the user's choice is saved: removes the ring record this
    // process took; answers whether it did (false: not ours, or cancelled meanwhile).
    Result<bool> RingDone(std::uint32_t handle);
    // A choice the reminder could not save in its alarm file (a full disk): kept in the ring
    // record this process took, which no one then rings again, and the ring given up by this
    // process for the next that can save to apply (TakeChosen). A snooze of a Once alarm
    // registers its handle at the snooze's moment, so that it rings then whatever the file holds;
    // until the choice is applied, no other update registers a Once alarm's handle anew. Answers
    // whether it was kept (false: the ring is not this process's); on a failure (a snooze that
    // cannot be registered on a full disk) the ring stays this process's, and rings again once
    // this process ended.
    Result<bool> KeepChoice(std::uint32_t handle, const Registration::Choice& choice);
    // Takes a ring whose choice waits, for this process to apply it; nullopt when none waits or
    // another live process applies it now. RingDone once the choice is saved.
    Result<std::optional<Registration>> TakeChosen(std::uint32_t handle);
    struct Rings {
        std::vector<Registration> missed;  // each with the reason in `missed`
        std::vector<Registration> chosen;  // a choice waits to be applied: never rung again
        std::vector<std::string> problems; // ring records that could not be read
    };
    // The ring records that wait to be rung: missed, or taken by a process that has ended; and
    // those whose choice waits, taken by none that lives.
    Result<Rings> MissedRings() const;
    // Takes over a missed ring for this process, to ring it; nullopt when it is not missed (rung
    // by another process now, started again by the daemon, done, cancelled). `shown` as Claim's.
    Result<std::optional<Registration>> TakeMissed(std::uint32_t handle);
    Result<std::optional<Registration>> ReadRing(std::uint32_t handle) const;
    // Under the lock, keeps for the handle the wall-clock occurrence that was just claimed and
    // the instant of the claim, in place of an earlier one (RangRecord); one it cannot read is
    // left as it is, and said so.
    Result<Done> NoteRang(std::uint32_t handle, const RangRecord::Rang& rang);
    // Removes it: the alarm was changed since, and is a new one. One it cannot read (of a later
    // format, say) is left as it is, and said so.
    Result<bool> ForgetRang(std::uint32_t handle);
    // The occurrence the handle last rang; nullopt when none is known.
    Result<std::optional<RangRecord::Rang>> LastRang(std::uint32_t handle) const;
    // Keeps in the ring record this process took the id of the desktop notification it shows,
    // so that the next process that takes the ring, or a start of the program, takes it down
    // should this one be killed with it up; answers whether the record was this process's.
    // `server`: the identity of the server that numbered it; empty for one not known, which no
    // other process then takes down.
    Result<bool> KeepNotification(std::uint32_t handle, std::uint32_t id,
                                  const std::string& server);
    // Marks the ring record this process took answered before the user's choice is saved, and
    // not answered again when that save failed: a reminder killed after the save leaves a ring
    // that is done (MarkRingMissed removes it), not missed. Answers whether it was this
    // process's.
    Result<bool> RingAnswered(std::uint32_t handle, bool answered);

    enum class MarkOutcome { Started, NotDue, Gone };
    struct Mark {
        MarkOutcome outcome = MarkOutcome::Gone;
        Registration registration; // as written (Started) or as read (NotDue)
    };
    // The daemon's step before it starts a program: under the lock, reads the registration again
    // and, when `isDue` holds for what it reads, records one more start of it at `now` (seconds
    // since the epoch), so that a change made just before wins and a crash after it loses no
    // start: the registration stays until its program claims it. The mark is written into the
    // file in place (RegistrationFile::Amend: its line, or one more start in its count), which
    // costs no new file and no rename and needs no new space on a full disk; a file whose mark
    // would cross one of its pages is replaced as a whole. The mark is seen by every process at
    // once but reaches the disk only with Flush(), which the daemon calls once the program is
    // started, so that the disk never delays a ring: before the flush, a power cut leaves the
    // registration due or marked, and it starts again either way (but for the few milliseconds
    // in which a first mark, which grows the file, may reach the disk without the file's new
    // size or the size without it: the file is then skipped as cut).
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
    // Marks the handle's ring record missed when `applies` holds for it (the caller's own fact:
    // the taker whose end it saw, or the start it made); answers whether it did. One answered by a
    // reminder that has ended is done instead: removed, and answered false; one whose choice
    // waits, or whose live reminder saves the user's choice, stays as it is.
    Result<bool> MarkRingMissed(std::uint32_t handle, const std::string& why,
                                const std::function<bool(const Registration&)>& applies);
    // The reason a ring record taken by a process that ended is missed.
    static std::string GoneTaker(const ProcessStamp& taker);
    // A program started in the desktop session hands its display variables (SessionFile) to the
    // daemon, which starts every program with them and rings the missed rings again once they
    // came; answers whether they changed.
    Result<bool> HandOverSession(const SessionFile::Variables& variables);
    Result<SessionFile::Variables> Session() const;
    // The same with the identity of the login that wrote them, for the daemon to judge.
    Result<SessionFile::Handed> HandedSession() const;
    // Removes the hidden temporary files that a writer killed midway left, those last changed
    // before `before` (seconds since the epoch); answers their names.
    Result<std::vector<std::string>> RemoveStaleTemporaries(std::int64_t before);

private:
    // Cancel without the rang record.
    Result<bool> CancelRegistration(std::uint32_t handle);
    Result<std::optional<Registration>> ReadNamed(std::uint32_t handle,
                                                  const std::string& name) const;
    Result<std::optional<Registration>> TakeStarted(int folderFd, const Registration& started,
                                                    const ProcessStamp& taker);
    Result<std::optional<Registration>> TakeRing(int folderFd, std::uint32_t handle,
                                                 const ProcessStamp& taker,
                                                 RingTable::Operation operation);
    Result<bool> ChangeOwnRing(std::uint32_t handle, RingTable::Operation operation,
                               const std::function<void(Registration&)>& change);
    void PlaceWritten(int folderFd, const std::vector<Registration>& updates,
                      const std::vector<std::pair<std::size_t, std::string>>& written,
                      std::vector<Result<Done>>& answers);

    std::string folder;
};
