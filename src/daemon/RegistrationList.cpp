// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegistrationList.h"

#include "Log.h"
#include "TerminalText.h"
#include "WakeTimer.h"
#include "registrations/DaemonLock.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/RingState.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>

namespace {
std::string LocalText(std::int64_t instant) {
    const std::time_t at = std::time_t(instant);
    std::tm local{};
    char text[32] = "?";
    // An instant that localtime_r cannot convert leaves the "?" in place.
    if (localtime_r(&at, &local))
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Both phrases serve as printf formats that receive the time first and the count second, so their
// wording must keep that order. Text past 255 bytes is cut.
std::string Started(const Registration::Started& started) {
    char state[256];
    std::snprintf(
        state, sizeof state,
        TerminalText::Get(started.starts == 1 ? Phrase::StartedOnce : Phrase::StartedTimes),
        LocalText(started.at).c_str(), started.starts);
    return state;
}

// The phrase must be a format that takes one int.
std::string WithPid(Phrase phrase, std::int64_t pid) {
    char state[256];
    std::snprintf(state, sizeof state, TerminalText::Get(phrase), int(pid));
    return state;
}

// Covers the registration's own file, hence false for StateOf; a ring record goes to RecordState.
// The dereferences rely on StateOf answering Started or Prepared only when that field is set.
std::string State(const Registration& registration) {
    switch (StateOf(registration, false)) {
    case RingState::Started:
        return Started(*registration.started);
    case RingState::Parked:
        return TerminalText::Get(Phrase::Parked);
    case RingState::Prepared:
        return WithPid(Phrase::Prepared, registration.prepared->pid);
    default:
        return TerminalText::Get(Phrase::Waiting);
    }
}

std::string ChoiceState(const Registration::Choice& choice) {
    char state[128];
    // Formatted for a dismissal too, but used only when the choice is a snooze.
    std::snprintf(state, sizeof state, TerminalText::Get(Phrase::Snoozed),
                  choice.moment.ToText().c_str());
    return TerminalText::Get(Phrase::ChoiceWaiting) +
           (choice.snooze ? std::string(state) : TerminalText::Get(Phrase::Dismissed));
}

// A ring record's state, with whom it waits for or why it is missed.
std::string RecordState(const Registration& ring) {
    // A missed ring shows its recorded reason. Without one the reason is made from its taker, so
    // such a record must have taken set.
    switch (StateOf(ring, true)) {
    case RingState::Chosen:
    case RingState::Applying:
        return ChoiceState(*ring.choice);
    case RingState::Missed:
        return TerminalText::Get(Phrase::Missed) +
               (ring.missed ? *ring.missed : RegistrationStore::GoneTaker(*ring.taken));
    case RingState::Done:
        return WithPid(Phrase::AnsweredGone, ring.taken->pid);
    case RingState::Taken:
    case RingState::Answered:
        return WithPid(Phrase::Ringing, ring.taken->pid);
    default: {
        // Neither chosen, missed nor taken: the plain ring label, followed by its start time and
        // count once a program was started for it.
        const std::string name = TerminalText::Get(Phrase::Ring);
        return ring.started ? name + " " + Started(*ring.started) : name;
    }
    }
}

// A registration and its ring record can share a handle, so the flag tells them apart, for sorting
// and for choosing the state text.
struct Row {
    Registration record;
    bool ring = false;
};

// The handle and the flag settle ties, which keeps the order the same from run to run. With equal
// starts and handles the registration comes before its ring, as false sorts before true.
bool Earlier(const Row& a, const Row& b) {
    return std::make_tuple(a.record.trigger.start.NaiveSeconds(), a.record.handle, a.ring) <
           std::make_tuple(b.record.trigger.start.NaiveSeconds(), b.record.handle, b.ring);
}

std::vector<Row> ReadAll(const RegistrationStore& store,
                         const std::vector<RegistrationStore::Listed>& listed) {
    std::vector<Row> found;
    for (const RegistrationStore::Listed& entry : listed) {
        const std::string& name = entry.name;
        // Zero means the name is not of that form. A name that is neither a ring's nor a handle's
        // is reported and skipped, and the rest is still listed.
        const std::uint32_t ring = RegistrationCodec::ParseRingName(name);
        const std::uint32_t handle = ring != 0 ? ring : RegistrationCodec::ParseHandleName(name);
        if (handle == 0) {
            std::fprintf(stderr, TerminalText::Get(Phrase::NotAHandle), store.Folder().c_str(),
                         name.c_str());
            continue;
        }
        const Result<std::optional<Registration>> read =
            ring != 0 ? store.ReadRing(handle) : store.Read(handle);
        // A refused file costs only its own row. A successful read without a value means the file
        // went away after the listing, which is no error and prints nothing.
        if (!read.Ok())
            std::fprintf(stderr, "%s\n", read.Message().c_str());
        else if (read.Value())
            found.push_back({*read.Value(), ring != 0});
    }
    std::sort(found.begin(), found.end(), Earlier);
    return found;
}
} // namespace

int RegistrationList::Print(const RegistrationStore& store) {
    // Listed before anything is printed, so a store that cannot be read leaves standard output
    // empty.
    const Result<std::vector<RegistrationStore::Listed>> listed = store.Listing();
    if (!listed.Ok()) {
        std::fprintf(stderr, "tindrel-scheduler: %s\n", listed.Message().c_str());
        return 1;
    }
    // Positive is the running daemon's pid, negative a daemon that runs without a known pid, and 0
    // none.
    const pid_t daemon = DaemonLock::Holder(store.Folder());
    std::printf(TerminalText::Get(Phrase::Store), store.Folder().c_str());
    if (daemon > 0)
        std::printf(TerminalText::Get(Phrase::DaemonRunningPid), int(daemon));
    else
        std::fputs(TerminalText::Get(daemon < 0 ? Phrase::DaemonRunning : Phrase::DaemonNotRunning),
                   stdout);
    // The note is what a daemon wrote about waking the computer, so it counts only while one runs.
    // Without a daemon, a timer created here gives the answer instead.
    const std::string note = DaemonLock::Note(store.Folder());
    if (daemon != 0 && !note.empty())
        std::printf("%s\n", note.c_str());
    else if (daemon == 0)
        std::printf(TerminalText::Get(Phrase::WakesOnceItRuns),
                    WakeTimer::Create().Answer(MessageLocale::FromEnvironment()).c_str());
    // Complaints about single files go to standard error here, before the table, and do not change
    // the exit status.
    const std::vector<Row> rows = ReadAll(store, listed.Value());
    if (rows.empty()) {
        std::fputs(TerminalText::Get(Phrase::NoRegistrations), stdout);
        return 0;
    }
    std::fputs(TerminalText::Get(Phrase::ListHeader), stdout);
    // Quoted escapes control bytes, so a line break in an argument cannot split a row.
    for (const Row& row : rows)
        std::printf("%10u  %s  %s  %s  %s\n", row.record.handle,
                    row.record.trigger.start.ToText().c_str(),
                    Log::Quoted(row.record.trigger.application).c_str(),
                    Log::Quoted(row.record.trigger.arguments).c_str(),
                    (row.ring ? RecordState(row.record) : State(row.record)).c_str());
    return 0;
}
