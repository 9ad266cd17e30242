// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminationSignal.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Brings signals into Qt's event loop through a pipe: Handle() writes a byte, the notifier sees
// the read end become readable, and Drain() empties it and emits Received().
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};
int writeEnd = -1;

void Handle(int) {
    // The handler may interrupt code that is about to read errno, so write() must not leave its
    // own value there.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignal::TerminationSignal() {
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    // Set before the handlers are installed, so that the first signal already finds the pipe.
    writeEnd = pipe[1];
    notifier = new QSocketNotifier(pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignal::Drain);
    struct sigaction action {};
    action.sa_handler = Handle;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : Signals)
        sigaction(signal, &action, nullptr);
}

TerminationSignal::~TerminationSignal() {
    // The default actions come back before the pipe is closed, so a later signal ends the process
    // instead of reaching Handle().
    for (const int signal : Signals)
        std::signal(signal, SIG_DFL);
    writeEnd = -1;
    delete notifier;
    for (const int fd : pipe)
        if (fd >= 0)
            ::close(fd);
}

void TerminationSignal::Drain() {
    char bytes[16];
    // Signals that pile up before the loop runs are read together and give one Received().
    while (::read(pipe[0], bytes, sizeof bytes) > 0) {
    }
    emit Received();
}
