#include "WaitUntil.h"

#include <QTest>

bool WaitUntil(const std::function<bool()>& done, int timeoutMs,
               const std::function<bool()>& gaveUp) {
    // Settled or not, what counts is `done` as it stands now.
    static_cast<void>(QTest::qWaitFor([&] { return done() || (gaveUp && gaveUp()); }, timeoutMs));
    return done();
}
