// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "WallTime.h"

#include <string>

// What a registration starts and when: `application` with `arguments` as its one argument, at
// the wall-clock time `start`. Texts are UTF-8 (any bytes but NUL).
struct RegistrationTrigger {
    std::string application;
    std::string arguments;
    WallTime start;

    bool operator==(const RegistrationTrigger& other) const {
        return application == other.application && arguments == other.arguments &&
               start == other.start;
    }
};
