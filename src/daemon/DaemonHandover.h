// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A daemon started at login replaces the one that serves the store, which may belong to an
// earlier session: the programs it starts must find this session's display and bus.
class DaemonHandover {
public:
    // Asks the serving daemon to stop and waits a few seconds for it to let go of the store.
    static void StopServing(const std::string& folder);
};
