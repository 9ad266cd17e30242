// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The daemon's log: one line per event on its standard error, prefixed with the program's name
// and written in one piece, so lines of started programs sharing the stream never cut into it.
class Log {
public:
    static void Line(const std::string& text);
    // A text as one readable token: in double quotes, with \", \\ and control bytes escaped.
    static std::string Quoted(const std::string& text);
};
