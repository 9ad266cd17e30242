// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text of `tindrel-scheduler --help`: the options and the rules the daemon keeps (the same
// rules as docs/scheduler.md), in English and in Russian.
class Usage {
public:
    static const char* English();
    static const char* Russian();
};
