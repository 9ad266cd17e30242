// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/RegistrationStore.h"
#include "schedule/NotificationService.h"

#include <QString>
#include <optional>

// The registrations in tindrel-scheduler's store: each starts `application` with the arguments
// text at its local wall-clock start time, whether or not the program runs. Failures are answered
// as the interface says (0, false), and the store's message is kept for LastError().
class StoreRegistrations : public NotificationService {
public:
    // The current user's store ($XDG_STATE_HOME/tindrel/registrations/).
    StoreRegistrations();
    explicit StoreRegistrations(const QString& storeFolder);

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

private:
    // Whether the store's answer is a success; keeps its message when it is not, and forgets an
    // earlier one when it is.
    template <typename T> bool Kept(const Result<T>& answer) {
        lastError = answer.Ok() ? QString() : QString::fromStdString(answer.Message());
        return answer.Ok();
    }

    RegistrationStore store;
    QString lastError;
};
