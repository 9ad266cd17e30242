// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "locale/MessageLanguage.h"
#include "registrations/FileDescriptor.h"

#include <string>
#include <utility>

// The daemon's timer, a timerfd for its WallClockWait. On CLOCK_REALTIME_ALARM where the process
// may use it (it holds CAP_WAKE_ALARM), so that a sleeping computer wakes for a start time;
// otherwise on CLOCK_REALTIME, which waits for the computer to be woken by someone else.
class WakeTimer {
public:
    WakeTimer() = default; // not open
    static WakeTimer Create();

    // The timer itself, for the wait; what it answers stays.
    FileDescriptor TakeFd() { return std::move(fd); }
    bool Wakes() const { return error == 0; }
    // Why it does not wake the computer; empty when it does. English for the log.
    std::string WhyNot(MessageLanguage language = MessageLanguage::English) const;
    // "yes", or "no: " and why not, with how to grant the capability.
    std::string Answer(MessageLanguage language = MessageLanguage::English) const;

private:
    FileDescriptor fd;
    int error = 0; // why the alarm clock could not be had; 0 when it wakes the computer
};
