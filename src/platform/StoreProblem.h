// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

// Why the daemon refuses the registration store, in the program's words, for the user who must
// mend it: the folder is named with what is wrong with it.
class StoreProblem {
public:
    // Empty when the folder is fine or not there yet (it is made on first use).
    static QString Describe(const std::string& storeFolder);
};
