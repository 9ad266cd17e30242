// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "locale/MessageLanguage.h"

// What the daemon prints for a person at a terminal (--help, --list, a wrong option) in the
// language of the locale, English or Russian. Formats take the same arguments in the same order
// in both. The event log stays English: it is read in the journal and in bug reports.
enum class Phrase {
    Usage,
    UnknownOption,    // %s: the option
    NotAHandle,       // %s/%s: the store, the file's name
    Store,            // %s: the store
    DaemonRunningPid, // %d: its pid
    DaemonRunning,
    DaemonNotRunning,
    WakesOnceItRuns, // %s: the answer
    NoRegistrations,
    ListHeader,
    Waiting,
    Parked,
    Prepared,     // %d: the pid of the program that waits to ring it
    StartedOnce,  // %s: when
    StartedTimes, // %s %d: when, how many times
    Missed,       // followed by why
    Ringing,      // %d: the pid of the reminder that rings it
    AnsweredGone, // %d: the pid of the reminder that ended after the user's choice
    Ring,
    ChoiceWaiting, // followed by the choice
    Dismissed,
    Snoozed, // %s: until when
    Yes,
    No,              // %s: why not
    LacksCapability, // %s: the daemon's path
    NoAlarmTimer,    // %s: the system's reason
};

class TerminalText {
public:
    // In the language of the environment's locale.
    static const char* Get(Phrase phrase);
    static const char* Get(Phrase phrase, MessageLanguage language);
};
