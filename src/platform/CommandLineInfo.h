// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// The words that ask the program about itself instead of starting it: -h/--help and
// -V/--version, and any other word that looks like an option, which the program does not know.
// Answered before anything starts, so that asking touches no file, no window and no process.
class CommandLineInfo {
public:
    struct Answer {
        std::string text;
        bool toStandardError = false;
        int status = 0;
    };

    // The text to print for the program's first argument, empty for any other word (a
    // registration handle keeps its meaning).
    [[nodiscard]] static std::string TextFor(const std::string& word);

    // What to answer for the arguments after the program's name, in their order: the first word
    // that asks about the program, or a short usage on standard error with status 2 for the first
    // that looks like an option ("-" and a letter or a second "-") and is none of ours. None when
    // the program should start. A word that starts with "-" and a digit stays a handle's text.
    [[nodiscard]] static std::optional<Answer> AnswerFor(int argc, const char* const argv[]);
};
