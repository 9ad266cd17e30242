// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessStamp.h"

#include "FileDescriptor.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {
// The fields after the command's closing parenthesis, which may itself hold spaces and ')'.
std::string FieldsAfterName(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    char text[1024];
    const ssize_t length = file.IsOpen() ? ::read(file.Get(), text, sizeof text - 1) : -1;
    if (length <= 0)
        return {};
    const std::string stat(text, std::size_t(length));
    const std::size_t end = stat.rfind(')');
    return end == std::string::npos ? std::string() : stat.substr(end + 2);
}
} // namespace

ProcessStamp ProcessStamp::Self() {
    return {std::int64_t(::getpid()), StartOf(::getpid())};
}

std::uint64_t ProcessStamp::StartOf(pid_t pid) {
    const std::string fields = FieldsAfterName(pid);
    // The state is the first field after the name, the start time the twentieth.
    char state = 0;
    unsigned long long since = 0;
    if (std::sscanf(
            fields.c_str(),
            "%c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
            &state, &since) != 2 ||
        state == 'Z' || state == 'X')
        return 0;
    return since;
}

bool ProcessStamp::Alive() const {
    return pid > 0 && since != 0 && StartOf(pid_t(pid)) == since;
}
