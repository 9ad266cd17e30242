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

    // Takes over the registration that the daemon started this process for, as named by
    // TINDREL_REGISTRATION; without it the process was started by hand.
    LaunchClaim ClaimLaunch();

private:
    // Whether the store's answer is a success; keeps its message when it is not.
    template <typename T> bool Kept(const Result<T>& answer) {
        if (!answer.Ok())
            lastError = QString::fromStdString(answer.Message());
        return answer.Ok();
    }

    RegistrationStore store;
    QString lastError;
};
