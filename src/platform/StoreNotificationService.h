// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/RegistrationStore.h"
#include "schedule/KeptChoice.h"
#include "schedule/LaunchClaim.h"
#include "schedule/NotificationService.h"

#include <QString>
#include <optional>

// The notification service over tindrel-scheduler's registration store: each registration starts
// `application` with the arguments text at its local wall-clock start time, whether or not the
// program runs. Failures are answered as the interface says (0, false), and the store's message
// is kept for LastError().
class StoreNotificationService : public NotificationService {
public:
    static constexpr const char* MissedRingVariable = "TINDREL_MISSED_RING";
    // Set by the daemon for a process started before its registration's time (PreparedWait).
    static constexpr const char* PreparedVariable = "TINDREL_PREPARED";

    // The current user's store ($XDG_STATE_HOME/tindrel/registrations/).
    StoreNotificationService();
    explicit StoreNotificationService(const QString& storeFolder);

    quint32 CreateNotification(const NotificationTrigger& trigger) override;
    bool UpdateNotification(quint32 handle, const NotificationTrigger& trigger) override;
    // With one flush of the disk for all of them.
    QVector<bool> UpdateNotifications(const QVector<Move>& moves) override;
    bool NotificationExists(quint32 handle) override;
    // True when a registration was removed; 0 and stale handles remove nothing.
    bool CancelNotification(quint32 handle) override;
    QString LastError() const override { return lastError; }
    std::optional<DateTime> LastRang(quint32 handle) override;
    bool ForgetRang(quint32 handle) override;

    // Takes the ring of the registration that the daemon started this process for, as named by
    // TINDREL_REGISTRATION; without it the process was started by hand. The ring stays taken by
    // this process until FinishRing(): should the process end before, the ring is missed and
    // rings again.
    // With TINDREL_MISSED_RING, the process was started to ring that missed ring, which it takes
    // over (TakeMissedRing).
    // A process started before its time claims only at it, and only while the registration's
    // mark names it (RegistrationStore::ClaimPrepared); what it could not claim it does not ring,
    // as the daemon then starts the program at the time.
    LaunchClaim ClaimLaunch();
    // Whether the daemon started this process before its registration's time.
    static bool IsPrepared();
    // Waits until that time (PreparedWait): true when it came for the registration unchanged.
    bool WaitUntilDue() const;
    // FinishRing for the ring ClaimLaunch took; false when it took none.
    bool FinishClaimedRing();
    // The notification a killed reminder of the ring ClaimLaunch took left on screen; 0 for none.
    quint32 LeftNotification() const { return leftNotification; }
    // Keeps the id of this process's notification in the ring ClaimLaunch took, for the next
    // process to take down should this one be killed with it up.
    bool KeepNotification(quint32 id);
    // The user answered the ring ClaimLaunch took, and the choice is being saved (true); or its
    // save failed, and the ring is to ring again should this process end (false).
    bool AnswerClaimedRing(bool answered);
    // The reminder's last step, once the user's choice is saved: the ring this process took
    // (ClaimLaunch, TakeMissedRing) is done. False when it was not this process's any more (the
    // user deleted or switched off the alarm meanwhile) or on a failure (LastError()).
    bool FinishRing(quint32 handle);

    // Keeps the user's choice in the ring this process took (ClaimLaunch's when `ring` is 0), when
    // the alarm file could not be saved: the ring then never rings again, and the next process that
    // can save applies it (TakeChosenRing). False when it could not be kept (LastError()).
    bool KeepChoice(const KeptChoice& choice);
    // The rings whose choice waits to be applied, as handles; unreadable ring records are named
    // in LastError().
    QVector<quint32> ChosenRings();
    // Takes one for this process to apply, FinishRing() once applied; nullopt when another
    // process applies it now, or did.
    std::optional<KeptChoice> TakeChosenRing(quint32 ring);

    struct MissedRing {
        quint32 handle = 0; // the registration's; the ring's name in the store
        QString arguments;  // the alarm's handle as the registration was made with
        DateTime due;       // when it was to ring
        QString why;        // readable, from the store (English, for the log and the details)
        // A reminder showed it before it was missed: the Off of its Once alarm may be that
        // reminder's own, so it rings even though its alarm is off.
        bool shown = false;
        quint32 notification = 0; // left on screen by its killed reminder
    };
    // The rings that wait to be rung: their program could not start or never claimed them, or
    // their reminder ended before the user's choice was saved. Unreadable ring records are
    // named in LastError().
    QVector<MissedRing> MissedRings();
    // Takes a missed ring for this process, to ring it now: Taken with its due time, or Repeat
    // when another process rings it already (or it was done or cancelled meanwhile). Of two
    // processes exactly one gets it.
    LaunchClaim TakeMissedRing(quint32 handle);
    // Hands this process's display variables to the daemon (through the store), which starts
    // every program with them and rings the missed rings again; for every start in the session.
    bool HandOverSession();

private:
    // Whether the store's answer is a success; keeps its message when it is not, and forgets an
    // earlier one when it is.
    template <typename T> bool Kept(const Result<T>& answer) {
        lastError = answer.Ok() ? QString() : QString::fromStdString(answer.Message());
        return answer.Ok();
    }

    // A claim of an alarm's own registration (not of a snooze's extra ring, which names another
    // handle) keeps the occurrence as rung.
    LaunchClaim Noted(const Registration& ring);

    RegistrationStore store;
    QString lastError;
    quint32 claimedHandle = 0; // the registration whose ring ClaimLaunch took
    quint32 leftNotification = 0;
};
