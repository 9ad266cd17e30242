// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "schedule/NotificationService.h"

#include <QMap>
#include <QStringList>
#include <functional>

// Keeps registrations in memory and records every call, in order, as text such as
// "create", "update 7 7", "exists 7", "cancel 0", "forget 7".
class CountingRegistrations : public NotificationService {
public:
    quint32 CreateNotification(const NotificationTrigger& trigger) override;
    bool UpdateNotification(quint32 handle, const NotificationTrigger& trigger) override;
    bool NotificationExists(quint32 handle) override;
    bool CancelNotification(quint32 handle) override;
    QString LastError() const override { return lastError; }
    // Answers `rang`, or fails with `rangFailure` when that is set; not counted in `calls`.
    std::optional<DateTime> LastRang(quint32 handle) override;
    bool ForgetRang(quint32 handle) override;

    QStringList calls;
    QMap<quint32, NotificationTrigger> registrations;
    bool failCreate = false;
    // The reason a failed creation or a move of a missing registration gives.
    QString failure = QStringLiteral("в хранилище нет места");
    QString lastError;
    quint32 nextHandle = 1;
    std::function<void()> onUpdate; // runs before an update is recorded
    QMap<quint32, DateTime> rang;
    QString rangFailure;
};
