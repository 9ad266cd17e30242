// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundWatch.h"

#include "EpochClock.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs parec as a child process and reads its raw samples from a non-blocking pipe. OnReadable
// cuts the stream into 10 ms blocks, and OnBlock turns their peaks into the two times, both held
// back until a block of pure zeros has come since Arm.
extern char** environ;

namespace {
constexpr int BlockBytes = 441 * 2 * 2; // 10 ms of 16-bit stereo at 44100 Hz
// 32768 / 100 = 327.68, rounded up.
constexpr int AudiblePeak = 328;        // -40 dBFS of 16 bits
} // namespace

SoundWatch::SoundWatch() {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on stdout loses close-on-exec, so it is the one pipe end that parec inherits.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    char* const arguments[] = {const_cast<char*>("parec"),
                               const_cast<char*>("--device=@DEFAULT_MONITOR@"),
                               const_cast<char*>("--raw"),
                               const_cast<char*>("--format=s16le"),
                               const_cast<char*>("--rate=44100"),
                               const_cast<char*>("--channels=2"),
                               const_cast<char*>("--latency-msec=10"),
                               nullptr};
    const bool started =
        posix_spawnp(&recorder, "parec", &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (!started) {
        ::close(pipeFds[0]);
        recorder = 0;
        return;
    }
    fd = pipeFds[0];
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

SoundWatch::~SoundWatch() {
    if (recorder > 0) {
        ::kill(recorder, SIGTERM);
        ::waitpid(recorder, nullptr, 0);
    }
    if (fd >= 0)
        ::close(fd);
}

// Pending bytes stay: dropping part of a block would shift the sample boundaries of everything
// read later.
void SoundWatch::Arm() {
    seen.reset();
    audible.reset();
    heardSilence = false;
}

void SoundWatch::OnReadable() {
    char buffer[16384];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        const qint64 now = EpochUs();
        // A read may end inside a block: 4000 bytes give two blocks of 1764 and leave 472 for the
        // next read.
        pending.append(buffer, got);
        qsizetype at = 0;
        for (; at + BlockBytes <= pending.size(); at += BlockBytes)
            OnBlock(pending.constData() + at, now);
        pending.remove(0, at);
    }
}

void SoundWatch::OnBlock(const char* samples, qint64 now) {
    const auto* values = reinterpret_cast<const qint16*>(samples);
    int peak = 0;
    // Both channels count, 882 values in all; widening to int lets -32768 have an absolute value.
    for (int i = 0; i < BlockBytes / 2; ++i)
        peak = std::max(peak, std::abs(int(values[i])));
    if (peak == 0)
        heardSilence = true;
    // Sound already playing at Arm is ignored until it pauses for a whole block.
    if (!heardSilence || peak == 0)
        return;
    if (!seen)
        seen = now;
    if (!audible && peak >= AudiblePeak)
        audible = now;
}
