// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionChoice.h"

#include <cstdlib>

namespace {
// A variable that is present but empty counts as unset: DISPLAY= in the environment answers false,
// just as no DISPLAY at all does. The null test has to come first, because getenv answers null for
// an unknown name.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Strictly later: the nanoseconds decide only when the seconds are equal. 101 s 0 ns is after 100
// s 900 ns, and 100 s 5 ns is after 100 s 3 ns, but two equal times are not after each other, so a
// file stamped with the very instant of the daemon's start counts as written before it.
bool After(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Sorts the file by what can be checked, cheapest first: without variables there is nothing to
// use, whoever wrote it, and without a recorded writer there is nobody to look for. Only then is
// the writer's login checked against the given places.
SessionChoice::File Judge(const SessionFile::Handed& handed, const LoginIdentity::Places& places) {
    using File = SessionChoice::File;
    if (handed.variables.empty())
        return File::Absent;
    if (!handed.writer)
        return File::Unknown;
    switch (handed.writer->Check(places)) {
    case LoginIdentity::Liveness::Lives:
        return File::Lives;
    case LoginIdentity::Liveness::Unknown:
        return File::Unknown;
    case LoginIdentity::Liveness::Ended:
        break;
    }
    // Ended leaves the switch by its break and shares this return, so each path through the
    // function has an answer.
    return File::Ended;
}

// Answers the second half of the log line, which For puts behind its own prefix. The texts are
// literals, so the pointer stays valid.
const char* Describe(SessionChoice::File file) {
    switch (file) {
    case SessionChoice::File::Absent:
        return "nothing was handed over";
    case SessionChoice::File::Lives:
        return "the login that handed its session over lives";
    case SessionChoice::File::Unknown:
        return "the handed-over session names no login or socket to check";
    case SessionChoice::File::Ended:
        break;
    }
    return "the login that handed its session over has ended";
}
} // namespace

SessionChoice::Source SessionChoice::Pick(File file, bool writtenSinceStart, bool ownDisplay) {
    // Both conditions are needed: a living login's file from before the start falls through to the
    // daemon's own display, and a newer file whose writer is Unknown does not win here either.
    if (file == File::Lives && writtenSinceStart)
        return Source::Handed;
    if (ownDisplay)
        return Source::Own;
    // Reached only when the daemon has no display of its own, so the age of the file no longer
    // matters. Lives and Unknown then give Handed; Absent and Ended give Own, which leaves
    // programs without a display rather than with one of an ended login.
    return file == File::Lives || file == File::Unknown ? Source::Handed : Source::Own;
}

SessionChoice::Choice SessionChoice::For(const SessionFile::Handed& handed,
                                         const timespec& daemonStart, bool ownDisplay,
                                         const LoginIdentity::Places& places) {
    const File file = Judge(handed, places);
    Choice choice;
    choice.source = Pick(file, After(handed.written, daemonStart), ownDisplay);
    choice.why = Describe(file);
    if (choice.source == Source::Handed) {
        // Filled only for Handed; with Own the variables stay empty. Absent never leads to Handed,
        // so a Handed choice has at least one variable.
        choice.variables = handed.variables;
        choice.why = "programs start with the handed-over session: " + choice.why;
    } else {
        // The std::string makes the first + a concatenation, since two character pointers cannot
        // be added. With a display and no file the line reads "programs start with the daemon's
        // own environment, which has a display: nothing was handed over".
        choice.why = std::string("programs start with the daemon's own environment") +
                     (ownDisplay ? ", which has a display: " : ": ") + choice.why;
    }
    return choice;
}

// Either kind of display is enough, X11 or Wayland. The environment is read anew at each call.
bool SessionChoice::OwnDisplay() {
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// The value is meant for comparison with a file's written time in After, so it has to be
// wall-clock time; a monotonic clock counts from another origin and would make the comparison
// meaningless.
timespec SessionChoice::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}
