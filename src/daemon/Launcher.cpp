// SPDX-License-Identifier: GPL-3.0-or-later
#include "Launcher.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
const char* const RegistrationVariable = "TINDREL_REGISTRATION=";
const char* const PreparedVariable = "TINDREL_PREPARED=";

// The daemon's environment with `assignments` ("NAME=value") in place of any value it had; it
// owns no strings.
std::vector<char*> EnvironmentWith(std::vector<std::string>& assignments) {
    std::vector<char*> environment;
    const auto replaced = [&assignments](const char* entry) {
        for (const std::string& assignment : assignments) {
            const std::size_t nameLength = assignment.find('=') + 1;
            if (std::strncmp(entry, assignment.c_str(), nameLength) == 0)
                return true;
        }
        return false;
    };
    // A start at its time is never taken for a prepared one, whatever the daemon inherited.
    for (char** at = environ; *at; ++at)
        if (!replaced(*at) &&
            std::strncmp(*at, PreparedVariable, std::strlen(PreparedVariable)) != 0)
            environment.push_back(*at);
    for (std::string& assignment : assignments)
        environment.push_back(assignment.data());
    environment.push_back(nullptr);
    return environment;
}

// Owns the two spawn records for one start.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // 0 or the error number.
    int Prepare() {
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        int error =
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (error == 0)
            error = posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        if (error == 0)
            error = posix_spawnattr_setflags(
                &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // The daemon blocks the signals it reads through its signalfd and ignores SIGPIPE;
        // the program must not inherit either, nor a signal the daemon's parent left ignored.
        // Every signal is named: the C library's child looks at each one anyway, and one it is
        // told to reset costs it one call where any other costs it two.
        if (error == 0)
            error = posix_spawnattr_setsigmask(&attributes, &none);
        if (error == 0)
            error = posix_spawnattr_setsigdefault(&attributes, &all);
        return error;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};
} // namespace

Result<pid_t> Launcher::Start(const Registration& registration,
                              const SessionFile::Variables& session,
                              std::optional<std::int64_t> preparedFor) {
    const RegistrationTrigger& trigger = registration.trigger;
    SpawnSetup setup;
    int error = setup.Prepare();
    pid_t pid = 0;
    if (error == 0) {
        std::vector<std::string> assignments = {RegistrationVariable +
                                                std::to_string(registration.handle)};
        if (preparedFor)
            assignments.push_back(PreparedVariable + std::to_string(*preparedFor));
        for (const auto& [name, value] : session)
            assignments.push_back(name + "=" + value);
        std::vector<char*> environment = EnvironmentWith(assignments);
        char* const argv[] = {const_cast<char*>(trigger.application.c_str()),
                              const_cast<char*>(trigger.arguments.c_str()), nullptr};
        error = posix_spawn(&pid, trigger.application.c_str(), &setup.actions, &setup.attributes,
                            argv, environment.data());
    }
    if (error != 0)
        return Result<pid_t>::Failure("cannot start " + trigger.application + ": " +
                                      std::strerror(error));
    return Result<pid_t>::Success(pid);
}
