// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <vector>

// One start of the recorder program, as it wrote it down.
struct RecordedStart {
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    qint64 pid = 0;
    bool sessionLeader = false;
    bool stdinIsNull = false;
    bool signalsAtDefault = false; // none blocked, none ignored
    std::string registration;      // TINDREL_REGISTRATION, "-" when unset
    std::string claim;             // "claimed", "none", "failed" or "-" (not tried)
    std::vector<std::string> arguments;

    // The recorder's lines, in the order they were written; malformed lines are left out.
    static std::vector<RecordedStart> ReadAll(const QString& recordFile);
};
