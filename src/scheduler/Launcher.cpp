/*
 * Starts a registration's program as a separate process and answers its pid, or a failure that
 * names the program and the reason. The spawn records are filled in first, and the first step that
 * fails keeps the later ones, and the start itself, from running. The child gets its own session,
 * an empty input and fresh signal handling, but the caller's environment.
 */
#include "Launcher.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {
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
    // A copy would destroy the same spawn records twice.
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
        // The program's standard output joins the standard error it inherits.
        if (error == 0)
            error = posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        // Without these flags the mask and default set below would be ignored.
        if (error == 0)
            error = posix_spawnattr_setflags(
                &attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // The daemon blocks the signals it reads through its signalfd and ignores SIGPIPE;
        // the program must not inherit either.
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

Result<pid_t> Launcher::Start(const RegistrationTrigger& trigger) {
    SpawnSetup setup;
    int error = setup.Prepare();
    pid_t pid = 0;
    if (error == 0) {
        // The arguments text goes over as one argument, spaces included; no shell splits it.
        char* const argv[] = {const_cast<char*>(trigger.application.c_str()),
                              const_cast<char*>(trigger.arguments.c_str()), nullptr};
        error = posix_spawn(&pid, trigger.application.c_str(), &setup.actions, &setup.attributes,
                            argv, environ);
    }
    // The spawn calls return the error number, so errno is not consulted.
    if (error != 0)
        return Result<pid_t>::Failure("cannot start " + trigger.application + ": " +
                                      std::strerror(error));
    return Result<pid_t>::Success(pid);
}
