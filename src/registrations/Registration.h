// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProcessStamp.h"
#include "RegistrationTrigger.h"
#include "WallTime.h"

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

    // What the user chose in a ring whose alarm file could not be saved: kept here until a
    // process that can save applies it, so that a dismissed ring never rings again.
    struct Choice {
        bool snooze = false;     // else dismissed
        std::uint32_t alarm = 0; // the alarm's handle in its file
        bool once = true;        // a Once alarm's: no one registers it anew meanwhile
        int snoozeIndex = 0;
        WallTime moment{}; // when a snooze rings

        bool operator==(const Choice& other) const {
            return snooze == other.snooze && alarm == other.alarm && once == other.once &&
                   (!snooze || (snoozeIndex == other.snoozeIndex && moment == other.moment));
        }
    };
    std::optional<Choice> choice = std::nullopt;
    // Not started yet, and a program made ready before its time waits to ring it at its second.
    std::optional<ProcessStamp> prepared = std::nullopt;
    // Its reminder is saving the user's choice: once that reminder is gone, the ring is done.
    bool answered = false;
    // The desktop notification its last reminder showed (the server's number), for the next
    // process to take down should that reminder have been killed with it up; 0 for none.
    std::uint32_t notification = 0;
    // The identity of the server that showed it, as numbers start again with each server; empty
    // when not known, and then no other process takes it down.
    std::string notificationServer = {};
};
