// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <sys/stat.h>

// The check that the store folder and every registration file must pass: owned by the user and
// writable by no one else, so that nothing another user wrote is started.
class OwnerCheck {
public:
    // Why the file fails the check ("owned by uid …", "writable by group or others …"); empty when
    // it passes.
    static std::string Problem(const struct stat& status);
};
