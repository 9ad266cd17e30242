// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistrationStore.h"

#include "FileCalls.h"
#include "NextDeadline.h"
#include "PreparedMark.h"
#include "RealTime.h"
#include "RegistrationCodec.h"
#include "RegistrationFile.h"
#include "RingTable.h"
#include "StoreFolder.h"
#include "StoreLock.h"
#include "StoreSteps.h"
#include "SystemTimeZone.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/random.h>
#include <sys/stat.h>

namespace {
using Operation = RingTable::Operation;
using File = RingTable::File;
using Verdict = RingTable::Verdict;

std::string NameIn(File file, std::uint32_t handle) {
    return file == File::Ring ? RegistrationCodec::RingName(handle)
                              : RegistrationCodec::HandleName(handle);
}

// A ring record names its taker; a registration the process it is prepared for.
bool NamesSelf(const std::optional<Registration>& record, File file) {
    if (!record)
        return false;
    const std::optional<ProcessStamp>& named =
        file == File::Ring ? record->taken : record->prepared;
    return named == std::optional<ProcessStamp>(ProcessStamp::Self());
}

// The table's decision on a file as read; whether it names this process is read here, the other
// facts are the operation's.
RingTable::Decision Judge(Operation operation, File file, const std::optional<Registration>& record,
                          unsigned holds) {
    if (NamesSelf(record, file))
        holds |= RingTable::Own;
    return RingTable::Decide(operation, file, StateOf(record, file == File::Ring), holds);
}

std::string WhyNot(Operation operation, File file, const RingTable::Decision& decision,
                   std::uint32_t handle, const std::optional<Registration>& record) {
    return RingTable::Why(operation, file, decision, handle, record ? &*record : nullptr);
}

// The answer of an operation that changed nothing: plain success where that is harmless, the
// reason where it was refused.
template <typename T>
Result<T> Unchanged(T nothing, Operation operation, File file, const RingTable::Decision& decision,
                    std::uint32_t handle, const std::optional<Registration>& record) {
    if (decision.verdict != Verdict::Refused)
        return Result<T>::Success(std::move(nothing));
    return Result<T>::Refused(std::move(nothing),
                              WhyNot(operation, file, decision, handle, record));
}

unsigned NoFacts(const Registration&) {
    return RingTable::NoFact;
}

// What a mark answers when it made none: the registration as read, or that it is gone.
RegistrationStore::Mark NotStarted(const std::optional<Registration>& found) {
    return found ? RegistrationStore::Mark{RegistrationStore::MarkOutcome::NotDue, *found}
                 : RegistrationStore::Mark{};
}

// Runs `change` on the handle's file, read under the store's lock, when the table accepts the
// operation in the state the file is in; answers `nothing(record)` otherwise.
template <typename T, typename Facts, typename Nothing, typename Change>
Result<T> DecidedAs(const std::string& folder, std::uint32_t handle, Operation operation, File file,
                    Facts facts, Nothing nothing, Change change) {
    return StoreSteps::Locked<T>(folder, handle, nothing(std::nullopt), [&](int folderFd) {
        const Result<std::optional<Registration>> read =
            RegistrationFile::Read(folderFd, folder, NameIn(file, handle));
        if (!read.Ok())
            return Result<T>::Failure(read.Message());
        const std::optional<Registration>& record = read.Value();
        const RingTable::Decision decision =
            Judge(operation, file, record, record ? facts(*record) : RingTable::NoFact);
        if (decision.verdict == Verdict::Accepted && record)
            return change(folderFd, *record, decision);
        return Unchanged<T>(nothing(record), operation, file, decision, handle, record);
    });
}

// The same where nothing changed answers one value.
template <typename T, typename Facts, typename Change>
Result<T> Decided(const std::string& folder, std::uint32_t handle, Operation operation, File file,
                  T nothing, Facts facts, Change change) {
    return DecidedAs<T>(
        folder, handle, operation, file, facts,
        [&nothing](const std::optional<Registration>&) { return nothing; }, change);
}

// A ring as just taken, with whether a reminder had shown it before this take.
Registration AsBefore(Registration taken, const Registration& before) {
    taken.shown = before.shown;
    return taken;
}

constexpr std::uint32_t MaxHandle = 0x7FFFFFFF; // the decimal text never starts with "-"
// Free handles are a few steps apart at worst; this many taken in a row means something is off.
constexpr int MaxHandleAttempts = 100000;
// A registration must still fit its file once it was started.
constexpr Registration::Started LargestStart{std::numeric_limits<std::int64_t>::max(), 1000000};

std::uint32_t FollowingHandle(std::uint32_t handle) {
    return handle >= MaxHandle ? 1 : handle + 1;
}

std::uint32_t RandomHandle() {
    std::uint32_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value)
        value = std::uint32_t(getpid()) * 2654435761u;
    return value % MaxHandle + 1;
}

bool NamePresent(int folderFd, const std::string& name) {
    struct stat status {};
    return ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// The table's Create rows: a handle is new while no file of it, registration or ring record, is
// there (a ring record keeps its handle known, see Exists).
bool NameTaken(int folderFd, std::uint32_t handle) {
    return NamePresent(folderFd, RegistrationCodec::HandleName(handle)) ||
           NamePresent(folderFd, RegistrationCodec::RingName(handle));
}

std::string Checked(const RegistrationTrigger& trigger) {
    if (trigger.application.empty())
        return "the application path is empty";
    if (trigger.application.find('\0') != std::string::npos ||
        trigger.arguments.find('\0') != std::string::npos)
        return "a text holds a NUL byte";
    if (!trigger.start.IsValid())
        return "the start time " + trigger.start.ToText() + " is not a real date and time";
    // Escaping at most doubles a text and the rest of a file is well under FixedPart bytes, so
    // only a registration near the bound is encoded to measure it.
    constexpr std::size_t FixedPart = 256;
    if (2 * (trigger.application.size() + trigger.arguments.size()) + FixedPart <=
        RegistrationCodec::MaxFileSize)
        return {};
    const std::size_t size = RegistrationCodec::Encode({MaxHandle, trigger, LargestStart}).size();
    if (size > RegistrationCodec::MaxFileSize)
        return "the registration is too large (" + std::to_string(size) + " bytes; at most " +
               std::to_string(RegistrationCodec::MaxFileSize) + ")";
    return {};
}

// The handle after the last one given whose name is free, recorded as given under the lock.
Result<std::uint32_t> ReserveHandle(int folderFd, const std::string& folder) {
    using Answer = Result<std::uint32_t>;
    Result<StoreLock> lock = StoreLock::Take(folderFd, folder);
    if (!lock.Ok())
        return Answer::Failure(lock.Message());
    const std::uint32_t last = lock.Value().LastHandle();
    std::uint32_t handle = last == 0 ? RandomHandle() : FollowingHandle(last);
    for (int attempt = 0; NameTaken(folderFd, handle); ++attempt, handle = FollowingHandle(handle))
        if (attempt == MaxHandleAttempts)
            return Answer::Failure(folder + ": no free handle found");
    if (!lock.Value().SetLastHandle(handle))
        return Answer::Failure(StoreSteps::ErrnoText(folder + "/.lock"));
    return Answer::Success(handle);
}

// Once its time has come a registration is the daemon's to start, and then its program's to
// claim: an update leaves it as it is, or an alarm that is due this second, or was missed, would
// move on without ringing. Every start of the program moves each registration to where it already
// is: no write then.
bool Moves(const Registration& current, const RegistrationTrigger& trigger) {
    const std::int64_t now = RealTimeSeconds();
    return !(current.trigger == trigger) &&
           StartInstant(current.trigger.start, SystemTimeZone(), now) > now;
}

// A Once alarm whose ring holds a choice not yet saved is registered by whoever applies it: any
// other update would register again what the user dismissed, or move a snooze.
unsigned ChoiceFacts(const Registration& ring) {
    const bool otherSaves = ring.choice && ring.choice->once &&
                            !(ring.taken == std::optional<ProcessStamp>(ProcessStamp::Self()));
    return otherSaves ? RingTable::NoFact : RingTable::NoChoiceOfOther;
}

Result<Done> UpdateUnchanged(const RingTable::Decision& decision, File file,
                             const Registration& update, const std::optional<Registration>& found) {
    if (decision.verdict == Verdict::Refused)
        return Result<Done>::Failure(
            WhyNot(Operation::Update, file, decision, update.handle, found));
    return Result<Done>::Success(Done{});
}

// Nullopt when the update is to be written, by the table's Update rows; else its answer.
std::optional<Result<Done>> UpdateAnswer(int folderFd, const std::string& folder,
                                         const Registration& update) {
    const std::string name = RegistrationCodec::HandleName(update.handle);
    const Result<std::optional<Registration>> current =
        RegistrationFile::Read(folderFd, folder, name);
    if (!current.Ok() && RegistrationCodec::IsLaterFormat(current.Message()))
        return Result<Done>::Failure(current.Message() + "; left as it is");
    const bool ringKept = StoreSteps::RingExists(folderFd, update.handle);
    // A file cut short holds no state: the update takes its place.
    if (current.Ok()) {
        const std::optional<Registration>& found = current.Value();
        const unsigned holds =
            (ringKept ? RingTable::RingKept : RingTable::NoFact) |
            (found && Moves(*found, update.trigger) ? RingTable::Moves : RingTable::NoFact);
        const RingTable::Decision decision =
            Judge(Operation::Update, File::Registration, found, holds);
        if (decision.verdict != Verdict::Accepted)
            return UpdateUnchanged(decision, File::Registration, update, found);
    }
    if (!ringKept)
        return std::nullopt;
    const Result<std::optional<Registration>> ring =
        RegistrationFile::Read(folderFd, folder, RegistrationCodec::RingName(update.handle));
    if (!ring.Ok() || !ring.Value())
        return std::nullopt;
    const RingTable::Decision decision =
        Judge(Operation::Update, File::Ring, ring.Value(), ChoiceFacts(*ring.Value()));
    if (decision.verdict != Verdict::Accepted)
        return UpdateUnchanged(decision, File::Ring, update, ring.Value());
    return std::nullopt;
}

// A registration started, changed or gone has no prepared mark that counts: removing its file
// only tidies, and one left behind by a failure here is passed over.
void DropMark(int folderFd, const std::string& folder, std::uint32_t handle) {
    static_cast<void>(PreparedMark::Remove(folderFd, folder, handle));
}

// True once written; the write's failure otherwise.
Result<bool> Changed(const Result<Done>& written) {
    return written.Ok() ? Result<bool>::Success(true) : Result<bool>::Failure(written.Message());
}

// The daemon's mark goes over the file in place: a due alarm waits for no new file and rename,
// and a full disk never keeps it from ringing. A file whose mark would cross one of its pages is
// replaced as a whole, or, where that fails too, written over as a whole.
Result<Done> WriteMark(int folderFd, const std::string& folder, const std::string& before,
                       const Registration& marked) {
    const std::string name = RegistrationCodec::HandleName(marked.handle);
    const Result<Done> amended =
        RegistrationFile::Amend(folderFd, folder, name, before, RegistrationCodec::Encode(marked));
    if (amended.Ok())
        return amended;
    const Result<Done> replaced = StoreSteps::Replace(folderFd, folder, marked);
    if (replaced.Ok())
        return replaced;
    const Result<Done> written = RegistrationFile::Overwrite(folderFd, folder, marked, name);
    return written.Ok() ? written
                        : Result<Done>::Failure(amended.Message() + "; " + replaced.Message() +
                                                "; as a whole: " + written.Message());
}

// With the lock held, renames the written update into place; answers false, leaving the
// registration as it is, where the table does not accept it as the files stand now.
Result<bool> PlaceLocked(int folderFd, const std::string& folder, const Registration& update,
                         const std::string& temporary) {
    const std::optional<Result<Done>> unchanged = UpdateAnswer(folderFd, folder, update);
    if (unchanged)
        return unchanged->Ok() ? Result<bool>::Success(false)
                               : Result<bool>::Failure(unchanged->Message());
    const std::string name = RegistrationCodec::HandleName(update.handle);
    if (FileCalls::RenameAt(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0)
        return Result<bool>::Failure(StoreSteps::ErrnoText(folder + "/" + name));
    DropMark(folderFd, folder, update.handle);
    return Result<bool>::Success(true);
}

// Why an update of this registration, as it stands now, needs no write or cannot be made; empty
// when its new text is to be written.
std::optional<Result<Done>> NoWriteNeeded(int folderFd, const std::string& folder,
                                          const Registration& update) {
    const std::string name = RegistrationCodec::HandleName(update.handle);
    const std::string problem = Checked(update.trigger);
    if (!problem.empty())
        return Result<Done>::Failure("cannot update registration " + name + ": " + problem);
    if (update.handle == 0 || folderFd < 0)
        return Result<Done>::Failure("no registration " + name);
    return UpdateAnswer(folderFd, folder, update);
}

// The ring record of a registration's occurrence with no state yet but whether it was shown, and
// the notification its last reminder may have left on screen.
Registration AsRing(const Registration& registration) {
    Registration ring{registration.handle, registration.trigger};
    ring.shown = registration.shown;
    ring.choice = registration.choice;
    ring.notification = registration.notification;
    ring.notificationServer = registration.notificationServer;
    return ring;
}

Registration TakenBy(const Registration& ring, const ProcessStamp& taker) {
    Registration taken = AsRing(ring);
    taken.shown = true;
    taken.taken = taker;
    return taken;
}

// A Once alarm's registration as the user's choice leaves it: none after a dismissal, the
// snooze's moment after a snooze.
Result<Done> FollowChoice(int folderFd, const std::string& folder, const Registration& ring,
                          const Registration::Choice& choice) {
    if (!choice.snooze) {
        const Result<bool> removed = StoreSteps::Remove(folderFd, folder, ring.handle);
        return removed.Ok() ? Result<Done>::Success(Done{})
                            : Result<Done>::Failure(removed.Message());
    }
    Registration snoozed{ring.handle, ring.trigger};
    snoozed.trigger.start = choice.moment;
    return StoreSteps::Replace(folderFd, folder, snoozed);
}

// The notification an earlier occurrence's reminder left on screen, once that reminder is gone:
// the record as read, with no state but that notification.
Registration LeftBy(const Result<std::optional<Registration>>& earlier) {
    Registration left;
    if (!earlier.Ok() || !earlier.Value())
        return left;
    switch (StateOf(*earlier.Value(), true)) {
    case RingState::Taken:
    case RingState::Answered:
    case RingState::Applying:
        return left;
    default:
        left.notification = earlier.Value()->notification;
        left.notificationServer = earlier.Value()->notificationServer;
        return left;
    }
}

std::string GoneTakerReason(const ProcessStamp& taker) {
    return "its reminder (pid " + std::to_string(taker.pid) +
           ") ended before the user's choice was saved";
}

// A missed ring with the reason it was missed: one whose taker ended holds none yet.
Registration WithReason(Registration missed) {
    if (!missed.missed && missed.taken)
        missed.missed = GoneTakerReason(*missed.taken);
    return missed;
}
} // namespace

RegistrationStore::RegistrationStore(std::string folder) : folder(std::move(folder)) {}

Result<std::uint32_t> RegistrationStore::Create(const RegistrationTrigger& trigger,
                                                Durability durability) {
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
    const bool now = durability == Durability::Now;
    const Result<std::string> temporary =
        RegistrationFile::WriteTemporary(folderFd, folder, {handle.Value(), trigger}, now);
    if (!temporary.Ok())
        return Answer::Failure(temporary.Message());
    const std::string name = RegistrationCodec::HandleName(handle.Value());
    if (FileCalls::RenameAt2(folderFd, temporary.Value().c_str(), folderFd, name.c_str(),
                             RENAME_NOREPLACE) != 0) {
        const std::string message = StoreSteps::ErrnoText(folder + "/" + name);
        FileCalls::UnlinkAt(folderFd, temporary.Value().c_str(), 0);
        return Answer::Failure(message);
    }
    if (!now)
        return handle;
    // Not kept when it may vanish in a power cut: the caller would hold a handle that is gone.
    const Result<Done> synced = StoreSteps::SyncFolder(folderFd, folder);
    if (!synced.Ok()) {
        FileCalls::UnlinkAt(folderFd, name.c_str(), 0);
        return Answer::Failure(synced.Message());
    }
    return handle;
}

Result<Done> RegistrationStore::Update(std::uint32_t handle, const RegistrationTrigger& trigger) {
    return UpdateMany({{handle, trigger}}).front();
}

std::vector<Result<Done>> RegistrationStore::UpdateMany(const std::vector<Registration>& updates) {
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return std::vector<Result<Done>>(updates.size(), Result<Done>::Failure(opened.Message()));
    const int folderFd = opened.Value().Get();
    std::vector<Result<Done>> answers;
    std::vector<std::pair<std::size_t, std::string>> written; // answer index, temporary name
    for (const Registration& update : updates) {
        std::optional<Result<Done>> settled = NoWriteNeeded(folderFd, folder, update);
        const Result<std::string> temporary =
            settled ? Result<std::string>::Success({})
                    : RegistrationFile::WriteTemporary(folderFd, folder, update, false);
        if (!settled && temporary.Ok())
            written.emplace_back(answers.size(), temporary.Value());
        answers.push_back(settled          ? *settled
                          : temporary.Ok() ? Result<Done>::Success(Done{})
                                           : Result<Done>::Failure(temporary.Message()));
    }
    PlaceWritten(folderFd, updates, written, answers);
    return answers;
}

// The files written are flushed one by one, but only once all are written, so that the disk
// takes them together; then all are renamed under one lock and the folder flushed once: the cost
// of a first start that gives thousands of alarms their times. Never the whole file system, which
// on a busy disk can take seconds.
void RegistrationStore::PlaceWritten(
    int folderFd, const std::vector<Registration>& updates,
    const std::vector<std::pair<std::size_t, std::string>>& written,
    std::vector<Result<Done>>& answers) {
    if (written.empty())
        return;
    std::vector<Result<Done>> flushed;
    for (const auto& entry : written)
        flushed.push_back(RegistrationFile::Flush(folderFd, folder, entry.second));
    Result<StoreLock> lock = StoreLock::Take(folderFd, folder);
    bool renamed = false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto& [index, temporary] = written[i];
        const Result<bool> placed = !flushed[i].Ok() ? Result<bool>::Failure(flushed[i].Message())
                                    : !lock.Ok()
                                        ? Result<bool>::Failure(lock.Message())
                                        : PlaceLocked(folderFd, folder, updates[index], temporary);
        if (!placed.Ok() || !placed.Value())
            FileCalls::UnlinkAt(folderFd, temporary.c_str(), 0);
        if (!placed.Ok())
            answers[index] = Result<Done>::Failure(placed.Message());
        renamed = renamed || (placed.Ok() && placed.Value());
    }
    const Result<Done> synced =
        renamed ? StoreSteps::SyncFolder(folderFd, folder) : Result<Done>::Success({});
    if (!synced.Ok())
        for (const auto& written_ : written)
            answers[written_.first] = synced;
}

Result<bool> RegistrationStore::Exists(std::uint32_t handle) const {
    if (handle == 0)
        return Result<bool>::Success(false);
    struct stat status {};
    const std::string path = folder + "/" + RegistrationCodec::HandleName(handle);
    if (::fstatat(AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
        ::fstatat(AT_FDCWD, (folder + "/" + RegistrationCodec::RingName(handle)).c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) == 0)
        return Result<bool>::Success(true);
    if (errno == ENOENT || errno == ENOTDIR)
        return Result<bool>::Success(false);
    return Result<bool>::Failure(StoreSteps::ErrnoText(path));
}

Result<bool> RegistrationStore::Cancel(std::uint32_t handle) {
    const Result<bool> cancelled = CancelRegistration(handle);
    // Switched off or deleted: switched on again, it is a new alarm.
    const Result<bool> forgotten = ForgetRang(handle);
    return cancelled.Ok() && !forgotten.Ok() ? Result<bool>::Failure(forgotten.Message())
                                             : cancelled;
}

Result<bool> RegistrationStore::CancelRegistration(std::uint32_t handle) {
    return StoreSteps::Locked<bool>(folder, handle, false, [&](int folderFd) {
        // Every state of a registration accepts its cancel; one cut short goes too.
        const Result<bool> removed = StoreSteps::Remove(folderFd, folder, handle);
        if (!removed.Ok())
            return removed;
        if (removed.Value())
            DropMark(folderFd, folder, handle);
        const std::string ringName = RegistrationCodec::RingName(handle);
        const Result<std::optional<Registration>> ring =
            RegistrationFile::Read(folderFd, folder, ringName);
        if (!ring.Ok())
            return Result<bool>::Failure(ring.Message());
        // A ring a reminder took is the user's to end: the reminder may have saved its alarm's
        // Off, which every start then cancels again.
        const unsigned holds =
            ring.Value() && !ring.Value()->shown ? RingTable::NotShown : RingTable::NoFact;
        if (Judge(Operation::Cancel, File::Ring, ring.Value(), holds).verdict != Verdict::Accepted)
            return removed;
        const Result<bool> ringRemoved = StoreSteps::RemoveName(folderFd, folder, ringName);
        if (!ringRemoved.Ok())
            return ringRemoved;
        return Result<bool>::Success(removed.Value() || ringRemoved.Value());
    });
}

Result<std::optional<Registration>> RegistrationStore::Read(std::uint32_t handle) const {
    return ReadNamed(handle, RegistrationCodec::HandleName(handle));
}

// Nothing to read in a store not made yet, nor for the handle 0.
Result<std::optional<Registration>> RegistrationStore::ReadNamed(std::uint32_t handle,
                                                                 const std::string& name) const {
    using Answer = Result<std::optional<Registration>>;
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    if (!opened.Value().IsOpen() || handle == 0)
        return Answer::Success(std::nullopt);
    return RegistrationFile::Read(opened.Value().Get(), folder, name);
}

Result<std::vector<std::string>> RegistrationStore::Names() const {
    const Result<std::vector<Listed>> listed = Listing();
    if (!listed.Ok())
        return Result<std::vector<std::string>>::Failure(listed.Message());
    std::vector<std::string> names;
    for (const Listed& entry : listed.Value())
        if (RegistrationCodec::ParseRingName(entry.name) == 0)
            names.push_back(entry.name);
    return Result<std::vector<std::string>>::Success(names);
}

Result<std::vector<RegistrationStore::Listed>> RegistrationStore::Listing() const {
    using Answer = Result<std::vector<Listed>>;
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    std::vector<Listed> names;
    if (!opened.Value().IsOpen())
        return Answer::Success(names);
    DIR* listing = ::fdopendir(opened.Value().Release());
    if (!listing)
        return Answer::Failure(StoreSteps::ErrnoText(folder));
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.')
            names.push_back({entry->d_name, entry->d_type == DT_REG});
    ::closedir(listing);
    return Answer::Success(names);
}

Result<std::optional<Registration>> RegistrationStore::Claim(std::uint32_t handle) {
    using Answer = Result<std::optional<Registration>>;
    const ProcessStamp self = ProcessStamp::Self();
    return StoreSteps::Locked<std::optional<Registration>>(
        folder, handle, std::nullopt, [&](int folderFd) {
            const Result<std::optional<Registration>> read =
                RegistrationFile::Read(folderFd, folder, RegistrationCodec::HandleName(handle));
            if (!read.Ok())
                return Answer::Failure(read.Message());
            const RingTable::Decision decision =
                Judge(Operation::Claim, File::Registration, read.Value(), RingTable::NoFact);
            if (decision.verdict == Verdict::Accepted)
                return TakeStarted(folderFd, *read.Value(), self);
            const Answer ring = TakeRing(folderFd, handle, self, Operation::Claim);
            if (ring.Refusal().empty())
                return ring;
            return Answer::Refused(std::nullopt, WhyNot(Operation::Claim, File::Registration,
                                                        decision, handle, read.Value()) +
                                                     "; " + ring.Refusal());
        });
}

// Moved first, then marked taken: a crash in between leaves a ring record that was started and
// not claimed, which the daemon starts again.
Result<std::optional<Registration>> RegistrationStore::TakeStarted(int folderFd,
                                                                   const Registration& started,
                                                                   const ProcessStamp& taker) {
    using Answer = Result<std::optional<Registration>>;
    const std::string ringName = RegistrationCodec::RingName(started.handle);
    const std::string kept = StoreSteps::LeftAlone(folderFd, folder, ringName);
    if (!kept.empty())
        return Answer::Failure(kept);
    const Registration left = LeftBy(RegistrationFile::Read(folderFd, folder, ringName));
    const std::string name = RegistrationCodec::HandleName(started.handle);
    if (FileCalls::RenameAt(folderFd, name.c_str(), folderFd, ringName.c_str()) != 0)
        return Answer::Failure(StoreSteps::ErrnoText(folder + "/" + name));
    Registration ring = TakenBy(started, taker);
    // The earlier occurrence's, for this claimer to close.
    ring.notification = left.notification;
    ring.notificationServer = left.notificationServer;
    const Result<Done> written = StoreSteps::WriteRing(folderFd, folder, ring, ringName);
    return written.Ok() ? Answer::Success(AsBefore(ring, started))
                        : Answer::Failure(written.Message());
}

Result<bool> RegistrationStore::MarkPrepared(std::uint32_t handle, const ProcessStamp& process,
                                             const WallTime& start) {
    return Decided<bool>(
        folder, handle, Operation::MarkPrepared, File::Registration, false,
        [&start](const Registration& registration) {
            return registration.trigger.start == start ? RingTable::SameStart : RingTable::NoFact;
        },
        [&](int folderFd, const Registration& registration, const RingTable::Decision&) {
            return Changed(PreparedMark::Write(folderFd, folder, registration, process));
        });
}

// Marked started first, so that a crash before the ring record is taken leaves what the daemon
// starts again, never a registration still prepared beside a ring record.
Result<std::optional<Registration>> RegistrationStore::ClaimPrepared(std::uint32_t handle) {
    using Answer = Result<std::optional<Registration>>;
    const ProcessStamp self = ProcessStamp::Self();
    std::int64_t now = 0; // read under the lock, which may have been slow to come
    return Decided<std::optional<Registration>>(
        folder, handle, Operation::ClaimPrepared, File::Registration, std::nullopt,
        [&now](const Registration& registration) {
            now = RealTimeSeconds();
            return StartInstant(registration.trigger.start, SystemTimeZone(), now) <= now
                       ? RingTable::Due
                       : RingTable::NoFact;
        },
        [&](int folderFd, Registration registration, const RingTable::Decision&) {
            registration.prepared.reset();
            registration.started = Registration::Started{now, 1};
            const Result<Done> marked = StoreSteps::Replace(folderFd, folder, registration);
            if (!marked.Ok())
                return Answer::Failure(marked.Message());
            DropMark(folderFd, folder, handle);
            return TakeStarted(folderFd, registration, self);
        });
}

Result<std::optional<Registration>> RegistrationStore::TakeRing(int folderFd, std::uint32_t handle,
                                                                const ProcessStamp& taker,
                                                                RingTable::Operation operation) {
    using Answer = Result<std::optional<Registration>>;
    const std::string name = RegistrationCodec::RingName(handle);
    const Result<std::optional<Registration>> read = RegistrationFile::Read(folderFd, folder, name);
    if (!read.Ok())
        return Answer::Failure(read.Message());
    const RingTable::Decision decision =
        Judge(operation, File::Ring, read.Value(), RingTable::NoFact);
    if (decision.verdict != Verdict::Accepted || !read.Value())
        return Unchanged<std::optional<Registration>>(std::nullopt, operation, File::Ring, decision,
                                                      handle, read.Value());
    const Registration ring = TakenBy(*read.Value(), taker);
    const Result<Done> written = StoreSteps::WriteRing(folderFd, folder, ring, name);
    return written.Ok() ? Answer::Success(AsBefore(ring, *read.Value()))
                        : Answer::Failure(written.Message());
}

Result<std::optional<Registration>> RegistrationStore::TakeMissed(std::uint32_t handle) {
    const ProcessStamp self = ProcessStamp::Self();
    return StoreSteps::Locked<std::optional<Registration>>(
        folder, handle, std::nullopt,
        [&](int folderFd) { return TakeRing(folderFd, handle, self, Operation::TakeMissed); });
}

Result<std::optional<Registration>> RegistrationStore::TakeChosen(std::uint32_t handle) {
    const ProcessStamp self = ProcessStamp::Self();
    return StoreSteps::Locked<std::optional<Registration>>(
        folder, handle, std::nullopt,
        [&](int folderFd) { return TakeRing(folderFd, handle, self, Operation::TakeChosen); });
}

Result<bool> RegistrationStore::RingDone(std::uint32_t handle) {
    const std::string name = RegistrationCodec::RingName(handle);
    return Decided<bool>(folder, handle, Operation::RingDone, File::Ring, false, NoFacts,
                         [&](int folderFd, const Registration&, const RingTable::Decision&) {
                             return StoreSteps::RemoveName(folderFd, folder, name);
                         });
}

Result<bool> RegistrationStore::KeepChoice(std::uint32_t handle,
                                           const Registration::Choice& choice) {
    const std::string name = RegistrationCodec::RingName(handle);
    return Decided<bool>(folder, handle, Operation::KeepChoice, File::Ring, false, NoFacts,
                         [&](int folderFd, const Registration& ring, const RingTable::Decision&) {
                             // A Once alarm registered anew while it rang rings as the user chose.
                             // This comes first: should it fail, the ring stays this process's, and
                             // rings again once it ended.
                             if (choice.once) {
                                 const Result<Done> registered =
                                     FollowChoice(folderFd, folder, ring, choice);
                                 if (!registered.Ok())
                                     return Result<bool>::Failure(registered.Message());
                             }
                             Registration chosen = AsRing(ring);
                             chosen.choice = choice;
                             const Result<Done> written =
                                 StoreSteps::WriteRing(folderFd, folder, chosen, name);
                             return Changed(written);
                         });
}

Result<bool> RegistrationStore::KeepNotification(std::uint32_t handle, std::uint32_t id,
                                                 const std::string& server) {
    return ChangeOwnRing(handle, Operation::KeepNotification, [id, &server](Registration& ring) {
        ring.notification = id;
        ring.notificationServer = server;
    });
}

Result<bool> RegistrationStore::RingAnswered(std::uint32_t handle, bool answered) {
    return ChangeOwnRing(handle, answered ? Operation::RingAnswered : Operation::RingUnanswered,
                         [answered](Registration& ring) { ring.answered = answered; });
}

Result<bool> RegistrationStore::ChangeOwnRing(std::uint32_t handle, RingTable::Operation operation,
                                              const std::function<void(Registration&)>& change) {
    const std::string name = RegistrationCodec::RingName(handle);
    return Decided<bool>(folder, handle, operation, File::Ring, false, NoFacts,
                         [&](int folderFd, Registration ring, const RingTable::Decision&) {
                             change(ring);
                             const Result<Done> written =
                                 StoreSteps::WriteRing(folderFd, folder, ring, name);
                             return Changed(written);
                         });
}

Result<std::optional<Registration>> RegistrationStore::ReadRing(std::uint32_t handle) const {
    return ReadNamed(handle, RegistrationCodec::RingName(handle));
}

Result<Done> RegistrationStore::NoteRang(std::uint32_t handle, const RangRecord::Rang& rang) {
    return StoreSteps::Locked<Done>(folder, handle, Done{}, [&](int folderFd) {
        // A missed ring rung late does not lower the floor a later occurrence set.
        const Result<std::optional<RangRecord::Rang>> kept =
            RangRecord::Read(folderFd, folder, handle);
        if (!kept.Ok())
            return Result<Done>::Failure(kept.Message() + "; left as it is");
        if (kept.Value() &&
            kept.Value()->occurrence.NaiveSeconds() >= rang.occurrence.NaiveSeconds())
            return Result<Done>::Success({});
        return RangRecord::Write(folderFd, folder, handle, rang);
    });
}

Result<bool> RegistrationStore::ForgetRang(std::uint32_t handle) {
    return StoreSteps::Locked<bool>(folder, handle, false, [&](int folderFd) {
        return RangRecord::Remove(folderFd, folder, handle);
    });
}

Result<std::optional<RangRecord::Rang>> RegistrationStore::LastRang(std::uint32_t handle) const {
    using Answer = Result<std::optional<RangRecord::Rang>>;
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    if (!opened.Value().IsOpen() || handle == 0)
        return Answer::Success(std::nullopt);
    return RangRecord::Read(opened.Value().Get(), folder, handle);
}

Result<RegistrationStore::Rings> RegistrationStore::MissedRings() const {
    const Result<std::vector<Listed>> listed = Listing();
    if (!listed.Ok())
        return Result<Rings>::Failure(listed.Message());
    Rings rings;
    for (const Listed& entry : listed.Value()) {
        const std::uint32_t handle = RegistrationCodec::ParseRingName(entry.name);
        const Result<std::optional<Registration>> read =
            handle == 0 ? Result<std::optional<Registration>>::Success(std::nullopt)
                        : ReadRing(handle);
        if (!read.Ok()) {
            rings.problems.push_back(read.Message());
            continue;
        }
        const RingState state = StateOf(read.Value(), true);
        if (state == RingState::Chosen)
            rings.chosen.push_back(*read.Value());
        else if (state == RingState::Missed)
            rings.missed.push_back(WithReason(*read.Value()));
    }
    return Result<Rings>::Success(rings);
}

Result<RegistrationStore::Mark>
RegistrationStore::MarkStarted(std::uint32_t handle, std::int64_t now,
                               const std::function<bool(const Registration&)>& isDue) {
    using Answer = Result<Mark>;
    return DecidedAs<Mark>(
        folder, handle, Operation::MarkStarted, File::Registration,
        [&isDue](const Registration& registration) {
            return isDue(registration) ? RingTable::Due : RingTable::NoFact;
        },
        NotStarted,
        [&](int folderFd, Registration registration, const RingTable::Decision&) {
            const std::string before = RegistrationCodec::Encode(registration);
            registration.started = registration.started
                                       ? Registration::Started{registration.started->at,
                                                               registration.started->starts + 1}
                                       : Registration::Started{now, 1};
            const bool prepared = bool(registration.prepared);
            registration.prepared.reset(); // the ring is this start's now
            const Result<Done> written = WriteMark(folderFd, folder, before, registration);
            if (!written.Ok())
                return Answer::Failure(written.Message());
            if (prepared) // only then: the start waits for no more than its mark
                DropMark(folderFd, folder, handle);
            return Answer::Success(Mark{MarkOutcome::Started, registration});
        });
}

Result<RegistrationStore::Mark> RegistrationStore::MarkRingStarted(std::uint32_t handle,
                                                                   std::int64_t now) {
    using Answer = Result<Mark>;
    const std::string name = RegistrationCodec::RingName(handle);
    return DecidedAs<Mark>(
        folder, handle, Operation::MarkRingStarted, File::Ring, NoFacts, NotStarted,
        [&](int folderFd, const Registration& found, const RingTable::Decision&) {
            Mark mark{MarkOutcome::Started, AsRing(found)};
            mark.registration.started =
                found.started ? Registration::Started{found.started->at, found.started->starts + 1}
                              : Registration::Started{now, 1};
            const Result<Done> written =
                StoreSteps::WriteRing(folderFd, folder, mark.registration, name);
            return written.Ok() ? Answer::Success(mark) : Answer::Failure(written.Message());
        });
}

// Moved first, then marked missed, as a claim is: a crash in between leaves a ring record that
// was started and not claimed, which the daemon starts again.
Result<bool> RegistrationStore::MarkMissed(std::uint32_t handle, const std::string& why) {
    const std::string ringName = RegistrationCodec::RingName(handle);
    return Decided<bool>(
        folder, handle, Operation::MarkMissed, File::Registration, false, NoFacts,
        [&](int folderFd, const Registration& found, const RingTable::Decision&) {
            const Result<std::optional<Registration>> ring =
                RegistrationFile::Read(folderFd, folder, ringName);
            // A reminder that still rings an earlier occurrence of it tells the user of the alarm.
            if (ring.Ok() &&
                Judge(Operation::MarkMissed, File::Ring, ring.Value(), RingTable::NoFact).verdict !=
                    Verdict::Accepted) {
                const Result<bool> removed = StoreSteps::Remove(folderFd, folder, handle);
                return removed.Ok() ? Result<bool>::Success(false) : removed;
            }
            const std::string kept = StoreSteps::LeftAlone(folderFd, folder, ringName);
            if (!kept.empty())
                return Result<bool>::Failure(kept);
            const std::string name = RegistrationCodec::HandleName(handle);
            if (FileCalls::RenameAt(folderFd, name.c_str(), folderFd, ringName.c_str()) != 0)
                return Result<bool>::Failure(StoreSteps::ErrnoText(folder + "/" + name));
            Registration missed = AsRing(found);
            missed.missed = why;
            const Result<Done> written = StoreSteps::WriteRing(folderFd, folder, missed, ringName);
            return Changed(written);
        });
}

// Its reminder ended after the user's choice, whose save was its last step: a done ring has
// nothing to ring, and goes.
Result<bool>
RegistrationStore::MarkRingMissed(std::uint32_t handle, const std::string& why,
                                  const std::function<bool(const Registration&)>& applies) {
    const std::string name = RegistrationCodec::RingName(handle);
    return Decided<bool>(
        folder, handle, Operation::MarkRingMissed, File::Ring, false,
        [&applies](const Registration& ring) {
            return applies(ring) ? RingTable::CallerSaw : RingTable::NoFact;
        },
        [&](int folderFd, const Registration& ring, const RingTable::Decision& decision) {
            if (decision.leaves == RingState::None) {
                const Result<bool> removed = StoreSteps::RemoveName(folderFd, folder, name);
                return removed.Ok() ? Result<bool>::Success(false) : removed;
            }
            Registration missed = AsRing(ring);
            missed.missed = why;
            const Result<Done> written = StoreSteps::WriteRing(folderFd, folder, missed, name);
            return Changed(written);
        });
}

std::string RegistrationStore::GoneTaker(const ProcessStamp& taker) {
    return GoneTakerReason(taker);
}

Result<std::vector<std::string>> RegistrationStore::RemoveStaleTemporaries(std::int64_t before) {
    using Answer = Result<std::vector<std::string>>;
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Answer::Failure(opened.Message());
    std::vector<std::string> removed;
    if (!opened.Value().IsOpen())
        return Answer::Success(removed);
    const int folderFd = opened.Value().Get();
    DIR* listing = ::fdopendir(::dup(folderFd));
    if (!listing)
        return Answer::Failure(StoreSteps::ErrnoText(folder));
    while (const dirent* entry = ::readdir(listing)) {
        struct stat status {};
        if (RegistrationFile::IsTemporaryName(entry->d_name) &&
            ::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_mtime < before && FileCalls::UnlinkAt(folderFd, entry->d_name, 0) == 0)
            removed.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return Answer::Success(removed);
}

Result<Done> RegistrationStore::Flush(std::uint32_t handle) {
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Result<Done>::Failure(opened.Message());
    if (!opened.Value().IsOpen())
        return Result<Done>::Success(Done{});
    const int folderFd = opened.Value().Get();
    const Result<Done> flushed =
        RegistrationFile::Flush(folderFd, folder, RegistrationCodec::HandleName(handle));
    return flushed.Ok() ? StoreSteps::SyncFolder(folderFd, folder) : flushed;
}

Result<bool> RegistrationStore::HandOverSession(const SessionFile::Variables& variables) {
    // Under the lock, so that two programs starting at once do not write one temporary file.
    return StoreSteps::Locked<bool>(folder, 1, false, [&](int folderFd) {
        return SessionFile::Write(folderFd, folder, variables);
    });
}

Result<SessionFile::Handed> RegistrationStore::HandedSession() const {
    Result<FileDescriptor> opened = StoreFolder::Open(folder, false);
    if (!opened.Ok())
        return Result<SessionFile::Handed>::Failure(opened.Message());
    if (!opened.Value().IsOpen())
        return Result<SessionFile::Handed>::Success({});
    return SessionFile::Read(opened.Value().Get(), folder);
}

Result<SessionFile::Variables> RegistrationStore::Session() const {
    const Result<SessionFile::Handed> handed = HandedSession();
    if (!handed.Ok())
        return Result<SessionFile::Variables>::Failure(handed.Message());
    return Result<SessionFile::Variables>::Success(handed.Value().variables);
}
