// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The words that ask the program about itself instead of starting it: -h/--help and
// -V/--version. Answered before anything starts, so that asking touches no file and no process.
class CommandLineInfo {
public:
    // The text to print for the program's first argument, empty for any other word (a
    // registration handle keeps its meaning).
    [[nodiscard]] static std::string TextFor(const std::string& word);
};
