#pragma once

#include "NotificationTrigger.h"

// The timed registrations that start the program at an alarm's time. Handles are non-zero;
// CreateNotification answers 0 when it fails. Cancelling 0 or a stale handle is harmless.
class NotificationService {
public:
    virtual ~NotificationService() = default;

    virtual quint32 CreateNotification(const NotificationTrigger& trigger) = 0;
    virtual bool UpdateNotification(quint32 handle, const NotificationTrigger& trigger) = 0;
    virtual bool NotificationExists(quint32 handle) = 0;
    virtual bool CancelNotification(quint32 handle) = 0;
};
