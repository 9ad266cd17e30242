// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileDescriptor.h"
#include "Result.h"

#include <string>

// The folder of the registration store and the checks it must pass before anything is read from
// it or written to it: a real folder (not a symbolic link), owned by the user, writable by no one
// else.
class StoreFolder {
public:
    // $XDG_STATE_HOME/tindrel/registrations; $XDG_STATE_HOME defaults to ~/.local/state.
    static std::string DefaultPath();
    // Opens and checks the folder. With `create`, a missing folder and its missing parents are
    // made with mode 0700; without it, a missing folder gives a closed descriptor.
    static Result<FileDescriptor> Open(const std::string& path, bool create);
    static Result<Done> Check(int folderFd, const std::string& path);
};
