// SPDX-License-Identifier: GPL-3.0-or-later
#include "AlarmBook.h"

#include "ReminderDialog.h"
#include "model/Clock.h"
#include "platform/FileLock.h"
#include "platform/StepHold.h"
#include "schedule/Snooze.h"
#include "storage/AlarmFile.h"
#include "storage/XmlDocument.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace {
QString LockPathOf(const QString& alarmsPath) {
    const QFileInfo file(alarmsPath);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".lock");
}

// A new time, day or month makes it a new alarm, which rings at its next showing though the
// occurrence it rang before shows again; a new name or text does not.
bool ScheduleChanged(const Alarm& before, const Alarm& after) {
    return before.time.Time() != after.time.Time() || before.day != after.day ||
           before.month != after.month;
}
} // namespace

AlarmBook::AlarmBook(NotificationService& registrations, const Clock& clock, QString application)
    : clock(clock), scheduler(registrations, clock, std::move(application)) {}

void AlarmBook::Open(const QString& path, XmlDocument& xml) {
    alarmsPath = path;
    lockPath = LockPathOf(path);
    document = &xml;
    tableStamp = {};
}

QStringList AlarmBook::ProblemMessages() const {
    return problems.Messages(table, clock.Now());
}

QString AlarmBook::AlarmProblem(const Alarm& alarm, const DateTime& now) const {
    return problems.AlarmProblem(alarm, now);
}

bool AlarmBook::Load() {
    const bool loaded = ReadFile();
    emit Changed();
    return loaded;
}

bool AlarmBook::Add(Alarm alarm) {
    return Transact([&](AlarmTable& alarms) {
        if (alarm.state != Off)
            scheduler.ScheduleAlarm(alarm);
        alarms.Append(alarm);
        return true;
    });
}

// Rows stay stable: only the main window adds or removes alarms, so the row names the alarm
// the editor was opened for also when a ring gave it a new handle meanwhile.
bool AlarmBook::Replace(int row, const AlarmEdit& edit) {
    return Transact([&](AlarmTable& alarms) {
        if (row >= alarms.Count())
            return false;
        const Alarm before = alarms[row];
        edit.ApplyTo(alarms[row]);
        if (ScheduleChanged(before, alarms[row]))
            scheduler.Rescheduled(before.handle);
        UpdateRegistration(alarms[row]);
        return true;
    });
}

bool AlarmBook::Switch(int row, bool on) {
    return Transact([&](AlarmTable& alarms) {
        if (row >= alarms.Count())
            return false;
        alarms[row].state = on ? Once : Off;
        UpdateRegistration(alarms[row]);
        return true;
    });
}

bool AlarmBook::Delete(int row) {
    return Transact([&](AlarmTable& alarms) {
        if (row >= alarms.Count()) // the file was changed under the question
            return false;
        scheduler.CancelRegistration(alarms[row].handle);
        alarms.Remove(row);
        return true;
    });
}

bool AlarmBook::RegisterAll() {
    return Transact([this](AlarmTable& alarms) { return RegisterEach(alarms); });
}

// Only new handles make it save (a failed creation too, whose 0 replaces a stale handle).
bool AlarmBook::RegisterEach(AlarmTable& alarms) {
    bool handlesChanged = false;
    const int count = alarms.Count();
    for (int i = 0; i < count; ++i) {
        const quint32 handle = alarms[i].handle;
        UpdateRegistration(alarms[i]);
        handlesChanged = handlesChanged || alarms[i].handle != handle;
    }
    return handlesChanged;
}

void AlarmBook::UpdateRegistration(Alarm& alarm) {
    if (alarm.state != Off)
        scheduler.ScheduleAlarm(alarm);
    else
        scheduler.CancelRegistration(alarm.handle);
}

bool AlarmBook::Transact(const Change& change) {
    const FileLock lock(lockPath);
    lastLocked = lock.Held();
    if (!lock.Held()) {
        problems.SetSaveError(lock.Error(), alarmsPath);
        ReadFile();
        emit Changed();
        return false;
    }
    ReadUnlessCurrent();
    const bool changed = change(table);
    bool saved = true;
    // A file that could be neither read nor kept is never written over.
    if ((changed || scheduler.NeedsSave()) && unreadable.mayWrite) {
        saved = SaveFile();
        problems.SetSaveError(saved ? 0 : document->SaveError(), alarmsPath);
        if (saved && scheduler.NeedsSave())
            StepHold::At(StepHold::ParkedSaved);
    } else if (changed || scheduler.NeedsSave()) {
        saved = false;
    }
    if (saved) {
        problems.SetRegistrations(scheduler.Commit());
    } else {
        problems.SetRegistrations(scheduler.Abandon());
        ReadFile(); // the table shows what will ring: the file as it is
    }
    emit Changed();
    return saved;
}

// A table that holds the file as it is needs no second reading: a change by another process
// replaces the file, and so its stamp.
void AlarmBook::ReadUnlessCurrent() {
    if (tableStamp.IsEmpty() || tableStamp != FileStamp::Of(alarmsPath))
        ReadFile();
}

// Stamped before it reads, so that a file replaced meanwhile is read again next time.
bool AlarmBook::ReadFile() {
    tableStamp = FileStamp::Of(alarmsPath);
    const bool loaded = LoadAlarms(*document, alarmsPath, table, clock);
    if (!loaded)
        tableStamp = {};
    unreadable =
        UnreadableNotice::After(*document, alarmsPath, clock.Now(),
                                QCoreApplication::translate("AlarmBook", "Файл напоминаний"));
    problems.SetLoadError(unreadable.message);
    return loaded;
}

// The wait cursor only where a window shows it: a reminder saves before its dialog is up, and
// loading the cursor theme there would delay the ring by milliseconds.
bool AlarmBook::SaveFile() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const bool shown = std::any_of(windows.begin(), windows.end(),
                                   [](const QWindow* window) { return window->isVisible(); });
    if (shown)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool written = SaveAlarms(*document, alarmsPath, table);
    if (shown)
        QGuiApplication::restoreOverrideCursor();
    tableStamp = written ? FileStamp::Of(alarmsPath) : FileStamp();
    return written;
}

// No registration has handle 0: a command line that holds no number names no alarm. Switching an
// alarm off cancels its registration, but not a snooze's extra ring, so an alarm that is off is
// not rung.
std::optional<AlarmBook::Ring> AlarmBook::TakeRing(quint32 handle, const Claim& claim,
                                                   const DateTime& ringStart) {
    // Who rings is decided in the store, under its own lock, before any wait for the alarm
    // file's: a process that lost the claim waits for nothing, and one that won it rings however
    // long another holds the file.
    StepHold::At(StepHold::BeforeClaim);
    const LaunchClaim taken = claim ? claim() : LaunchClaim{};
    StepHold::At(StepHold::Claimed);
    if (!taken.problem.isEmpty()) {
        problems.SetRangError(taken.problem);
        emit Changed();
    }
    if (taken.outcome == LaunchClaim::Repeat)
        return std::nullopt;
    std::optional<Ring> ring;
    const bool saved = Transact([&](AlarmTable& alarms) {
        ring = RingIn(alarms, handle, taken);
        if (!ring)
            return false;
        Alarm& alarm = alarms[alarms.FindByHandle(handle)];
        RingOnce(alarm, ringStart);
        ring->handle = alarm.handle;
        return true;
    });
    // A lock that did not come rings the alarm as the file holds it: the claim keeps the ring
    // this process's, and the choice saves its Off later or is kept for the next process.
    if (!lastLocked)
        ring = RingIn(table, handle, taken);
    // A failed save still rings: the user must hear the alarm; the file keeps it switched on.
    if (ring && !saved)
        ring->notSaved = SaveProblem();
    // Nor is a ring the daemon started lost with a file that cannot be read: it rings with
    // the default sound.
    if (!ring && taken.outcome == LaunchClaim::Taken && !unreadable.message.isEmpty())
        ring = Ring{handle,
                    QCoreApplication::translate("AlarmBook", "Напоминание"),
                    unreadable.message,
                    QString(),
                    DateTime::Invalid(),
                    QString()};
    return ring;
}

// A ring the daemon kept rings though its alarm is off: that Off may be the one a reminder of it
// saved before it ended unanswered.
std::optional<AlarmBook::Ring> AlarmBook::RingIn(const AlarmTable& alarms, quint32 handle,
                                                 const LaunchClaim& taken) {
    const int index = handle == 0 ? AlarmTable::NotFound : alarms.FindByHandle(handle);
    const bool rangBefore = taken.outcome == LaunchClaim::Taken && taken.shownBefore;
    if (index == AlarmTable::NotFound || (alarms[index].state == Off && !rangBefore))
        return std::nullopt;
    const Alarm& alarm = alarms[index];
    return Ring{handle, alarm.name, alarm.text, alarm.file, taken.due, QString()};
}

// The registration that fired is gone, and the occurrence that rang is not due again. An Always
// alarm is registered for its next occurrence at once, so that it rings next time even if this
// process dies while ringing.
void AlarmBook::RingOnce(Alarm& alarm, const DateTime& ringStart) {
    scheduler.JustRang(alarm.handle, ringStart.AddSpan(0, 0, 0, 1));
    if (alarm.state == Always)
        scheduler.ScheduleAlarm(alarm);
    else
        alarm.state = Off;
}

AlarmBook::Applied AlarmBook::ApplyChoice(KeptChoice& choice) {
    bool found = false;
    const bool saved = Transact([&](AlarmTable& alarms) {
        const int index = alarms.FindByHandle(choice.alarm);
        found = index != AlarmTable::NotFound;
        if (found)
            ApplyChoice(alarms[index], choice);
        return found;
    });
    // A lock that did not come read nothing under it: the alarm may be there, and the choice is
    // kept rather than lost, with its snooze counted from now, as the file last showed it.
    if (!lastLocked) {
        const int index = table.FindByHandle(choice.alarm);
        if (index != AlarmTable::NotFound)
            CompleteChoice(table[index], choice);
        return Applied::NotSaved;
    }
    if (!found)
        return Applied::Gone;
    return saved ? Applied::Saved : Applied::NotSaved;
}

void AlarmBook::CompleteChoice(const Alarm& alarm, KeptChoice& choice) const {
    choice.once = alarm.state != Always;
    if (choice.snooze && !choice.moment.IsValid())
        choice.moment = Snooze(choice.snoozeIndex).Moment(alarm.time, clock.Now());
}

void AlarmBook::ApplyChoice(Alarm& alarm, KeptChoice& choice) {
    CompleteChoice(alarm, choice);
    if (choice.snooze) {
        if (alarm.state == Always) {
            scheduler.RegisterExtraRing(alarm, choice.moment);
            return;
        }
        alarm.state = Once;
        alarm.time = choice.moment;
        scheduler.ScheduleSnoozed(alarm, choice.moment);
    } else if (alarm.state == Always) {
        scheduler.ScheduleAlarm(alarm);
    } else {
        alarm.state = Off;
        scheduler.CancelRegistration(alarm.handle);
    }
}

QString AlarmBook::SaveProblem() const {
    return problems.SaveProblem();
}

bool AlarmBook::HasRegistrationsToRetry() const {
    for (int i = 0; i < table.Count(); ++i)
        if (table[i].state != Off &&
            (problems.IsUnregistered(table[i]) || problems.IsUnmoved(table[i])))
            return true;
    return false;
}

void AlarmBook::SetDaemonProblem(const QString& problem) {
    problems.SetDaemonProblem(problem);
    emit Changed();
}

void AlarmBook::SetSaveError(int error, const QString& path) {
    problems.SetSaveError(error, path);
    emit Changed();
}

void AlarmBook::SetMissedRingFailures(const MissedRingFailures& failures) {
    problems.SetMissedRings(failures);
    emit Changed();
}

void AlarmBook::SetSettingsLoadError(const QString& message) {
    problems.SetSettingsLoadError(message);
    emit Changed();
}
