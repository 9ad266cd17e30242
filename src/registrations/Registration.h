// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RegistrationTrigger.h"

#include <cstdint>
#include <optional>

// One registration of the store: its handle (non-zero), its trigger and, once the daemon has
// started its program, when and how often. A started registration stays in the store until the
// program it started claims it.
struct Registration {
    struct Started {
        std::int64_t at = 0; // the first start, in seconds since the epoch
        int starts = 0;      // how many times its program was started

        bool operator==(const Started& other) const {
            return at == other.at && starts == other.starts;
        }
    };

    std::uint32_t handle = 0;
    RegistrationTrigger trigger;
    std::optional<Started> started = std::nullopt;
};
