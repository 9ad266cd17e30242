// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QTest>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs,
               const std::function<bool()>& gaveUp, int pollMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        // What came with the last events counts.
        if (deadline.hasExpired() || (gaveUp && gaveUp()))
            return done();
        QTest::qWait(pollMs);
    }
    return true;
}
