/*
 * Waits by sleeping between looks; `done` is asked first, so a condition that already holds
 * succeeds even past the deadline.
 */
#include "PollUntil.h"

#include <QThread>

bool PollUntil(const QDeadlineTimer& deadline, const std::function<bool()>& done,
               const std::function<bool()>& gaveUp, int pollMs) {
    while (!done()) {
        if (deadline.hasExpired() || (gaveUp && gaveUp()))
            return false;
        QThread::msleep(pollMs);
    }
    return true;
}
