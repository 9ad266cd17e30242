// SPDX-License-Identifier: GPL-3.0-or-later
#include "WarmFloor.h"

#include "EpochClock.h"
#include "SoundWatch.h"

#include <QDeadlineTimer>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs one helper process per round and times its dialog and its sound against a due second. Two
// pipes carry the exchange: the helper reports on one that it is ready, and receives the due
// second on the other, whose closing also tells it to quit. Both watches are armed before the
// second is sent, and Pump feeds them while Measure waits.
extern char** environ;

namespace {
constexpr int WaitMs = 30000;
constexpr int PollMs = 10;
constexpr int SettleMs = 200;      // the process idle in its loop, as a prepared one waits
constexpr qint64 AheadUs = 300000; // the due second is told at least this long before it
// Must equal the window title that WarmRing.cpp gives its dialog.
const QByteArray WarmTitle = "bench warm dialog";

struct Pipe {
    ~Pipe() {
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    // Close-on-exec keeps the pipe's own descriptors out of the child, which gets only the copies
    // made by dup2. Otherwise it would hold a write end of its own input and never see that input
    // end.
    bool Open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
    void Close(int end) {
        ::close(fds[end]);
        // Marks the end as closed, so the destructor does not close a descriptor number that may
        // since have been reused.
        fds[end] = -1;
    }
    int fds[2] = {-1, -1};
};

pid_t Start(const QByteArray& program, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = 0;
    const bool started =
        posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}

// Killing is not enough: waitpid reaps the child, which would otherwise stay a zombie.
void End(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
} // namespace

WarmFloor::WarmFloor(QString binFolder, SoundWatch& sound)
    : binFolder(std::move(binFolder)), sound(sound), map(WarmTitle) {}

std::optional<WarmFloor::Round> WarmFloor::Measure() {
    Pipe told;
    Pipe ready;
    if (!told.Open() || !ready.Open())
        return std::nullopt;
    const pid_t pid = Start(QFile::encodeName(binFolder + QStringLiteral("/bench_warm_ring")),
                            told.fds[0], ready.fds[1]);
    if (pid == 0)
        return std::nullopt;
    told.Close(0);
    // With the parent's copy of the write end closed, a helper that dies early ends the pipe, and
    // AwaitReady fails at once instead of waiting out its deadline.
    ready.Close(1);
    if (!AwaitReady(ready.fds[0])) {
        std::fprintf(stderr, "bench_ringing: the warm process did not get ready\n");
        End(pid);
        return std::nullopt;
    }
    sound.Arm();
    const QDeadlineTimer settle(SettleMs);
    const QDeadlineTimer quiet(WaitMs);
    // Goes on until the settling time has passed and silence has been heard, but no longer than
    // WaitMs.
    while ((!settle.hasExpired() || !sound.HeardSilence()) && !quiet.hasExpired())
        Pump();
    map.OnReadable();
    map.Arm();
    // The next whole second far enough ahead, which the process waits for on its own timer.
    const qint64 dueSecond = (EpochUs() + AheadUs) / 1000000 + 1;
    // At 10.65 s the sum is 10.95 s, cut to 10, so the due second is 11; at 10.80 s it is 11.10 s,
    // so 12.
    const qint64 start = dueSecond * 1000000;
    const QByteArray line = QByteArray::number(dueSecond) + '\n';
    const bool written =
        ::write(told.fds[1], line.constData(), size_t(line.size())) == ssize_t(line.size());
    const QDeadlineTimer deadline(WaitMs);
    while (written && !(map.Seen() && sound.Seen()) && !deadline.hasExpired())
        Pump();
    // Has to come before waitpid, which blocks: the helper leaves its event loop only when its
    // input ends.
    told.Close(1);
    const std::optional<qint64> mapped = map.Seen();
    const std::optional<qint64> heard = sound.Seen();
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !mapped || !heard) {
        std::fprintf(stderr, "bench_ringing: the warm process was not seen mapped and heard\n");
        return std::nullopt;
    }
    return Round{double(*mapped - start) / 1000.0, double(*heard - start) / 1000.0};
}

bool WarmFloor::AwaitReady(int out) {
    const QDeadlineTimer deadline(WaitMs);
    while (!deadline.hasExpired()) {
        pollfd fd{out, POLLIN, 0};
        // A timeout and an interrupted poll both lead to another try until the deadline.
        if (::poll(&fd, 1, PollMs) <= 0)
            continue;
        char text[16] = {};
        // One read decides. The last byte of the zeroed buffer is never written, so the text stays
        // terminated, and comparing 5 characters ignores the newline.
        return ::read(out, text, sizeof text - 1) > 0 && qstrncmp(text, "ready", 5) == 0;
    }
    return false;
}

void WarmFloor::Pump() {
    pollfd fds[] = {{map.Fd(), POLLIN, 0}, {sound.Fd(), POLLIN, 0}};
    ::poll(fds, 2, PollMs);
    map.OnReadable();
    sound.OnReadable();
}
