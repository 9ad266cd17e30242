#pragma once

#include <QString>

// Makes sure that a tindrel-scheduler serves the current user's registrations, so that alarms
// ring also when no window of the program is open. Called at every start of the program.
class SchedulerDaemon {
public:
    // When none runs, starts the tindrel-scheduler beside `appExecutablePath`, else the one on
    // PATH: without a shell, detached in a session of its own, standard input from /dev/null.
    // Answers whether a daemon runs afterwards; waits at most a few seconds for it.
    static bool EnsureRunning(const QString& appExecutablePath);
};
