// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/FileDescriptor.h"

#include <string>

// The daemon's timer, a timerfd for absolute wall-clock instants that is cancelled when the clock
// is set. On CLOCK_REALTIME_ALARM where the process may use it (it holds CAP_WAKE_ALARM), so that
// a sleeping computer wakes for a start time; otherwise on CLOCK_REALTIME, which waits for the
// computer to be woken by someone else.
class WakeTimer {
public:
    WakeTimer() = default; // not open
    static WakeTimer Create();

    const FileDescriptor& Fd() const { return fd; }
    bool Wakes() const { return why.empty(); }
    // Why it does not wake the computer; empty when it does.
    const std::string& WhyNot() const { return why; }
    // "yes", or "no: " and why not, with how to grant the capability.
    std::string Answer() const;

private:
    FileDescriptor fd;
    std::string why; // empty when it wakes the computer
};
