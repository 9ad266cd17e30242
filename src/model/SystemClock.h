// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Clock.h"

// The machine's local wall clock.
class SystemClock : public Clock {
public:
    DateTime Now() const override;

    static const SystemClock& Instance();
};
