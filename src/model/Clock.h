// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DateTime.h"

// The source of "now" for code that must be testable with a pinned time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
};
