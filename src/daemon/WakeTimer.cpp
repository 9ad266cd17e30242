// SPDX-License-Identifier: GPL-3.0-or-later
#include "WakeTimer.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
std::string OwnPath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string("tindrel-scheduler");
}

std::string Reason(int error) {
    if (error == EPERM)
        return "it lacks the capability CAP_WAKE_ALARM (to grant it, run as root: setcap "
               "cap_wake_alarm+ep " +
               OwnPath() + ")";
    return std::string("the kernel offers no alarm timer (") + std::strerror(error) + ")";
}
} // namespace

WakeTimer WakeTimer::Create() {
    WakeTimer timer;
    constexpr int Flags = TFD_NONBLOCK | TFD_CLOEXEC;
    timer.fd = FileDescriptor(timerfd_create(CLOCK_REALTIME_ALARM, Flags));
    if (timer.fd.IsOpen())
        return timer;
    timer.why = Reason(errno);
    timer.fd = FileDescriptor(timerfd_create(CLOCK_REALTIME, Flags));
    return timer;
}

std::string WakeTimer::Answer() const {
    return Wakes() ? "yes" : "no: " + why;
}
