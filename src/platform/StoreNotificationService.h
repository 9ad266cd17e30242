// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/RegistrationStore.h"
#include "schedule/LaunchClaim.h"
#include "schedule/NotificationService.h"

#include <QString>

// The notification service over tindrel-scheduler's registration store: each registration starts
// `application` with the arguments text at its local wall-clock start time, whether or not the
// program runs. Failures are answered as the interface says (0, false), and the store's message
// is kept for LastError().
class StoreNotificationService : public NotificationService {
public:
    static constexpr const char* MissedRingVariable = "TINDREL_MISSED_RING";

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

    // Takes the ring of the registration that the daemon started this process for, as named by
    // TINDREL_REGISTRATION; without it the process was started by hand. The ring stays taken by
    // this process until FinishRing(): should the process end before, the ring is missed and
    // rings again.
    // With TINDREL_MISSED_RING, the process was started to ring that missed ring, which it takes
    // over (TakeMissedRing).
    LaunchClaim ClaimLaunch();
    // FinishRing for the ring ClaimLaunch took; false when it took none.
    bool FinishClaimedRing();
    // The reminder's last step, once the user's choice is saved: the ring this process took
    // (ClaimLaunch, TakeMissedRing) is done. False when it was not this process's any more (the
    // user deleted or switched off the alarm meanwhile) or on a failure (LastError()).
    bool FinishRing(quint32 handle);

    struct MissedRing {
        quint32 handle = 0; // the registration's; the ring's name in the store
        QString arguments;  // the alarm's handle as the registration was made with
        DateTime due;       // when it was to ring
        QString why;        // readable, from the store (English, for the log and the details)
        // A reminder showed it before it was missed: the Off of its Once alarm may be that
        // reminder's own, so it rings even though its alarm is off.
        bool shown = false;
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

    RegistrationStore store;
    QString lastError;
    quint32 claimedHandle = 0; // the registration whose ring ClaimLaunch took
};
