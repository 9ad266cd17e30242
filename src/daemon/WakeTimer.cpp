// SPDX-License-Identifier: GPL-3.0-or-later
#include "WakeTimer.h"

#include "TerminalText.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {
// Opens the daemon's timer on the clock that can wake a sleeping computer, falls back to the
// ordinary one, and explains the outcome in words. Create() records why the first choice failed;
// Wakes(), WhyNot() and Answer() all work from that one saved error number, not from the
// descriptor.
std::string OwnPath() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so its length is what bounds the string below; on failure
    // the plain program name still completes the setcap hint.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, std::size_t(length)) : std::string("tindrel-scheduler");
}

std::string Format(const char* format, const std::string& value) {
    // Room for a longest path plus the sentence around it; snprintf cuts off anything beyond. The
    // format must hold exactly one %s.
    char text[PATH_MAX + 256];
    std::snprintf(text, sizeof text, format, value.c_str());
    return text;
}
} // namespace

WakeTimer WakeTimer::Create() {
    WakeTimer timer;
    // Non-blocking, so that a read before expiry returns at once instead of stalling;
    // close-on-exec, so that the programs the daemon starts do not inherit the timer.
    constexpr int Flags = TFD_NONBLOCK | TFD_CLOEXEC;
    timer.fd = FileDescriptor(timerfd_create(CLOCK_REALTIME_ALARM, Flags));
    if (timer.fd.IsOpen())
        return timer;
    // Saved before the next call, which may overwrite errno. From here on Wakes() is false, even
    // though the fallback may open.
    timer.error = errno;
    // This may fail as well, leaving the descriptor closed, so the caller has to check Fd().
    timer.fd = FileDescriptor(timerfd_create(CLOCK_REALTIME, Flags));
    return timer;
}

std::string WakeTimer::WhyNot(MessageLanguage language) const {
    if (Wakes())
        return {};
    // EPERM is the refusal for a missing capability, the one case that setcap cures; other errors
    // are given in the system's words.
    if (error == EPERM)
        return Format(TerminalText::Get(Phrase::LacksCapability, language), OwnPath());
    return Format(TerminalText::Get(Phrase::NoAlarmTimer, language), std::strerror(error));
}

std::string WakeTimer::Answer(MessageLanguage language) const {
    if (Wakes())
        return TerminalText::Get(Phrase::Yes, language);
    // WhyNot's text is put in as a value, so a percent sign in the path is not read as a format.
    return Format(TerminalText::Get(Phrase::No, language), WhyNot(language));
}
