// SPDX-License-Identifier: GPL-3.0-or-later
#include "CountingRegistrations.h"

// Answers registration calls from a map in memory and logs them as text, so a test can check both
// the outcome and the order. Handles count up from nextHandle, and a failed creation returns 0
// without using one up. Apart from LastRang, the calls are logged whether they succeed or not.
quint32 CountingRegistrations::CreateNotification(const NotificationTrigger& trigger) {
    calls << QStringLiteral("create");
    lastError = failCreate ? failure : QString();
    if (failCreate)
        return 0;
    registrations.insert(nextHandle, trigger);
    return nextHandle++;
}

bool CountingRegistrations::UpdateNotification(quint32 handle, const NotificationTrigger& trigger) {
    // Runs before the lookup too, so a test can remove the registration here and see the update
    // fail.
    if (onUpdate)
        onUpdate();
    calls << QStringLiteral("update %1 %2").arg(handle).arg(trigger.arguments);
    lastError = registrations.contains(handle) ? QString() : failure;
    if (!registrations.contains(handle))
        return false;
    registrations[handle] = trigger;
    return true;
}

bool CountingRegistrations::NotificationExists(quint32 handle) {
    calls << QStringLiteral("exists %1").arg(handle);
    lastError.clear();
    return registrations.contains(handle);
}

bool CountingRegistrations::CancelNotification(quint32 handle) {
    calls << QStringLiteral("cancel %1").arg(handle);
    lastError.clear();
    return registrations.remove(handle) > 0;
}

std::optional<DateTime> CountingRegistrations::LastRang(quint32 handle) {
    lastError = rangFailure;
    // No value with an empty lastError means it has not rung; with a reason, that reading failed.
    if (!rangFailure.isEmpty() || !rang.contains(handle))
        return std::nullopt;
    return rang[handle];
}

bool CountingRegistrations::ForgetRang(quint32 handle) {
    calls << QStringLiteral("forget %1").arg(handle);
    lastError = rangFailure;
    // Forgetting a handle with no entry still succeeds; with a failure set, the entry stays.
    return rangFailure.isEmpty() && (rang.remove(handle), true);
}
