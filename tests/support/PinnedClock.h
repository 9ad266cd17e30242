// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/Clock.h"

// A clock that shows what the test sets.
class PinnedClock : public Clock {
public:
    explicit PinnedClock(DateTime now = DateTime::FromFields(2026, 3, 10, 12, 0, 0)) : now(now) {}

    DateTime Now() const override { return now; }
    void Set(const DateTime& value) { now = value; }

private:
    DateTime now;
};
