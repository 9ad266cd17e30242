// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AlarmEdit.h"
#include "AlarmProblems.h"
#include "UnreadableNotice.h"
#include "model/AlarmTable.h"
#include "platform/FileStamp.h"
#include "schedule/AlarmScheduler.h"
#include "schedule/KeptChoice.h"
#include "schedule/LaunchClaim.h"

#include <QObject>
#include <functional>
#include <optional>

class Clock;
class NotificationService;
class XmlDocument;

// The one owner of the alarms in a process: the table, its file and lock, the registrations and
// what keeps alarms from ringing. Every intent below is one transaction: under the file's lock the
// file is read again, this process's own change is applied to it with its registration step, the
// file is saved when something changed, and only then are registrations moved or cancelled. The
// lock is held for milliseconds, never across a dialog. Each answers whether its change reached
// the file; why not is kept in the problems, and the table then holds the file as it is.
// Changed() follows every transaction and every reload.
class AlarmBook : public QObject {
    Q_OBJECT

public:
    // What a reminder rings: the alarm as it was when its ring was taken.
    struct Ring {
        quint32 handle = 0; // the alarm's handle once it rang (an Always alarm gets a new one)
        QString name, text, file;
        DateTime due = DateTime::Invalid(); // when its registration fell due; invalid: not known
        QString notSaved; // why its Off or next time could not be saved; empty when it was
    };
    using Claim = std::function<LaunchClaim()>;

    AlarmBook(NotificationService& registrations, const Clock& clock, QString application);

    // The alarm file and the document through which it is read and written; its lock is a hidden
    // file beside it.
    void Open(const QString& alarmsPath, XmlDocument& document);
    const QString& Path() const { return alarmsPath; }

    const AlarmTable& Alarms() const { return table; }
    // Why alarms will not ring, one text per cause; and why this one will not.
    QStringList ProblemMessages() const;
    QString AlarmProblem(const Alarm& alarm, const DateTime& now) const;

    // Reads the file as it is, for a start or after another process changed it.
    bool Load();
    bool Add(Alarm alarm);
    // The user's changes to the alarm in `row`; a row that is gone changes nothing.
    bool Replace(int row, const AlarmEdit& edit);
    // The box the user saw decides, whatever changed in the file meanwhile.
    bool Switch(int row, bool on);
    bool Delete(int row);
    // Every alarm that is on registered, every one that is off cancelled.
    bool RegisterAll();
    // Claims the registration that started us, so that a second start for the same occurrence
    // rings nothing, then under the file's lock takes the alarm's ring before its dialog opens.
    // A claim won rings even when the lock does not come; a claim lost waits for no lock.
    std::optional<Ring> TakeRing(quint32 handle, const Claim& claim, const DateTime& ringStart);
    // The dismissal or the snooze of a ring: saved, not saved (the problems say why), or not
    // applied since the alarm is gone from the file.
    enum class Applied { Saved, NotSaved, Gone };
    // `choice` names the alarm by its handle; a snooze without its moment gets it from the alarm
    // and the clock, and `once` is set from the alarm as the file holds it.
    Applied ApplyChoice(KeptChoice& choice);
    // Why the last save failed, as the window says it; empty when it succeeded.
    QString SaveProblem() const;
    // Whether an alarm that is on is marked as not registered or not moved: its registration is
    // to be tried again once the store can be written.
    bool HasRegistrationsToRetry() const;

    // Causes from outside the table, shown beside its own.
    void SetDaemonProblem(const QString& problem);
    void SetSaveError(int error, const QString& path);
    void SetSettingsLoadError(const QString& message);
    void SetMissedRingFailures(const MissedRingFailures& failures);

signals:
    void Changed();

private:
    // Changes the table as the file holds it; answers whether it changed anything.
    using Change = std::function<bool(AlarmTable&)>;

    bool Transact(const Change& change);
    void ReadUnlessCurrent();
    bool ReadFile();
    bool SaveFile();
    void UpdateRegistration(Alarm& alarm);
    bool RegisterEach(AlarmTable& alarms);
    void RingOnce(Alarm& alarm, const DateTime& ringStart);
    void ApplyChoice(Alarm& alarm, KeptChoice& choice);
    // Whether the alarm rings once, and a snooze's moment where the choice lacks it.
    void CompleteChoice(const Alarm& alarm, KeptChoice& choice) const;
    static std::optional<Ring> RingIn(const AlarmTable& alarms, quint32 handle,
                                      const LaunchClaim& taken);

    const Clock& clock;
    AlarmScheduler scheduler;
    XmlDocument* document = nullptr;
    QString alarmsPath;
    QString lockPath;
    AlarmTable table;
    FileStamp tableStamp; // the version of the file that `table` holds; empty: unknown
    bool lastLocked = true;
    UnreadableNotice unreadable; // of the last reading of the file
    AlarmProblems problems;
};
