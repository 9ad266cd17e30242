// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MapWatch.h"
#include "ProgramHome.h"

#include <optional>

// The real program started as a user starts it, in a home of its own with the daemon already
// serving: from just before posix_spawn to its main window mapped on the X display by the
// session's window manager. The program is ended after each start.
class ProgramStart {
public:
    ProgramStart();

    bool IsReady() const { return ready && map.IsReady(); }
    // An alarm file of `count` alarms; with `live`, each under a registration of its own, parked
    // far ahead until the program's first start moves it to the alarm's time.
    bool WriteAlarms(int count, bool live);
    // Milliseconds, nullopt when no main window was mapped in time.
    std::optional<double> Measure();

private:
    void Pump(int timeoutMs);

    ProgramHome home;
    bool ready = false;
    MapWatch map;
};
