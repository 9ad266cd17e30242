// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "registrations/RegistrationStore.h"

// `tindrel-scheduler --list`: the store's registrations on standard output, earliest first, and
// every file that is refused or skipped on standard error, with the same messages as the daemon.
class RegistrationList {
public:
    // Answers the exit status: 1 when the store itself cannot be read, else 0.
    static int Print(const RegistrationStore& store);
};
