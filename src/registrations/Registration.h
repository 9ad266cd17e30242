// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProcessStamp.h"
#include "RegistrationTrigger.h"

#include <cstdint>
#include <optional>
#include <string>

// One registration of the store, or the ring record of an occurrence that fell due: its handle
// (non-zero), its trigger and, once the daemon has started its program, when and how often. A
// ring record is taken by the reminder that rings it, or missed (why). See RegistrationStore.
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
    // A reminder took this ring once (it may have saved its alarm's Off): it is the user's to end.
    bool shown = false;
    std::optional<ProcessStamp> taken = std::nullopt; // the reminder that rings it
    std::optional<std::string> missed = std::nullopt; // why it could not ring
};
