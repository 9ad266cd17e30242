// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/Registration.h"
#include "registrations/Result.h"
#include "registrations/SessionFile.h"

#include <cstdint>
#include <optional>
#include <sys/types.h>

// Starts a registration's program without a shell: the application with the arguments text as
// its one argument, in a session of its own, standard input from /dev/null, standard output and
// error to the daemon's standard error, no signal blocked and every signal at its default. The
// program finds the registration's handle, to claim it, in TINDREL_REGISTRATION. The variables
// handed over by the session take the place of the daemon's own. A program started before its
// registration's time, to wait for it, finds that start instant (seconds since the epoch) in
// TINDREL_PREPARED.
class Launcher {
public:
    static Result<pid_t> Start(const Registration& registration,
                               const SessionFile::Variables& session = {},
                               std::optional<std::int64_t> preparedFor = std::nullopt);
};
