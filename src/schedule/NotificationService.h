// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "NotificationTrigger.h"

#include <QVector>
#include <optional>

// The timed registrations that start the program at an alarm's time. Handles are non-zero;
// CreateNotification answers 0 when it fails. Cancelling 0 or a stale handle is harmless. A call
// that fails says why in LastError().
class NotificationService {
public:
    virtual ~NotificationService() = default;

    virtual quint32 CreateNotification(const NotificationTrigger& trigger) = 0;
    virtual bool UpdateNotification(quint32 handle, const NotificationTrigger& trigger) = 0;
    virtual bool NotificationExists(quint32 handle) = 0;
    virtual bool CancelNotification(quint32 handle) = 0;
    // The wall-clock occurrence at which this handle's registration last rang; nullopt when none
    // is known, or on a failure (LastError()).
    virtual std::optional<DateTime> LastRang(quint32 handle) {
        Q_UNUSED(handle);
        return std::nullopt;
    }
    // Forgets it: the alarm's time, day or month was changed since.
    virtual bool ForgetRang(quint32 handle) {
        Q_UNUSED(handle);
        return true;
    }
    // Why the last call failed, as the service words it; empty after a call that succeeded, and
    // after a cancellation that found nothing to remove.
    virtual QString LastError() const { return {}; }

    struct Move {
        quint32 handle;
        NotificationTrigger trigger;
    };
    // UpdateNotification for each, in order; answers each one's result. A service that can make
    // several changes durable at once does so here.
    virtual QVector<bool> UpdateNotifications(const QVector<Move>& moves) {
        QVector<bool> moved;
        for (const Move& move : moves)
            moved.append(UpdateNotification(move.handle, move.trigger));
        return moved;
    }
};
