// SPDX-License-Identifier: GPL-3.0-or-later
#include "LimitChain.h"

#include "EpochClock.h"
#include "SoundWatch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr int WaitMs = 30000;
constexpr int PollMs = 10;
const QByteArray BareTitle = "bench bare dialog";

double MsSince(qint64 startUs, qint64 atUs) {
    return double(atUs - startUs) / 1000.0;
}

// With standard output on `out` when it is a descriptor; 0 when it could not be started.
pid_t Start(const QByteArray& program, int out = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made on standard output does not carry the close-on-exec flag, so the child keeps
    // it while the pipe's own descriptors close in it.
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = 0;
    // The program is not looked up in PATH, so callers give a full path. The child gets the
    // environment as it is at this moment, with the variables set in the constructor.
    const bool started =
        posix_spawn(&pid, program.constData(), &actions, nullptr, arguments, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}
} // namespace

LimitChain::LimitChain(QString binFolder, QString folder, QByteArray content, SoundWatch& sound)
    : binFolder(std::move(binFolder)),
      path(QFile::encodeName(folder + QStringLiteral("/limit-chain.xml"))),
      content(std::move(content)), sound(sound), map(BareTitle) {
    // The bare processes run as the reminders do: on the X display, with a runtime folder.
    const QString runtime = folder + QStringLiteral("/limit-runtime");
    QDir().mkpath(runtime);
    // Only the owner may enter the folder, as the XDG rules ask of a runtime folder.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This changes the bench's own environment, and so that of every process Start launches from
    // here on.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("QT_QPA_PLATFORM", "xcb");
}

// BareDialog fills qtReady and dialog in the round itself; the other figures are put in at the
// end. A round is returned only when each step succeeded, so no figure is left unset.
std::optional<LimitChain::Round> LimitChain::Measure() {
    Round round;
    const std::optional<double> spawn = Spawn();
    const std::optional<double> replace = Replace();
    if (!spawn || !replace || !BareDialog(round))
        return std::nullopt;
    const std::optional<double> heard = BareSound();
    if (!heard)
        return std::nullopt;
    round.spawn = *spawn;
    round.replace = *replace;
    round.sound = *heard;
    return round;
}

// The time covers the start of the process, its run and its reaping, as the clock is read again
// only after waitpid returns.
std::optional<double> LimitChain::Spawn() {
    const qint64 start = EpochUs();
    const pid_t pid = Start("/bin/true");
    int status = 0;
    if (pid == 0 || ::waitpid(pid, &status, 0) != pid || status != 0)
        return std::nullopt;
    return MsSince(start, EpochUs());
}

// As the program saves: the temporary file beside the target, flushed, renamed over it.
std::optional<double> LimitChain::Replace() {
    const qint64 start = EpochUs();
    // The X's are replaced in place, so from here on this holds the name of the file that was
    // made, for the rename or the unlink.
    QByteArray temporary = path + ".new-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // A short write counts as a failure. The flush comes before the rename, so that the target's
    // name is not moved to content that has yet to reach the disk.
    const bool written =
        ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size()) &&
        ::fsync(fd) == 0;
    // Closed whether or not the write succeeded, so a failed round leaks no descriptor.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return std::nullopt;
    }
    return MsSince(start, EpochUs());
}

bool LimitChain::BareDialog(Round& round) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    map.OnReadable();
    map.Arm();
    const qint64 start = EpochUs();
    const pid_t pid =
        Start(QFile::encodeName(binFolder + QStringLiteral("/bench_bare_dialog")), pipeFds[1]);
    ::close(pipeFds[1]);
    const bool ended = pid != 0 && WaitForExit(pid);
    char text[32] = {};
    // The child has ended and the parent's write end is closed, so a child that printed nothing
    // gives 0 here instead of blocking. One byte of the zeroed buffer is left over to end the text
    // for atoll.
    const ssize_t got = ::read(pipeFds[0], text, sizeof text - 1);
    ::close(pipeFds[0]);
    if (!ended || got <= 0 || !map.Seen()) {
        std::fprintf(stderr, "bench_ringing: the bare dialog was not seen mapped\n");
        return false;
    }
    // The child's text is read as an epoch time in microseconds: a start at 1000000 and a text of
    // 1085000 give 85 ms.
    round.qtReady = MsSince(start, std::atoll(text));
    round.dialog = MsSince(start, *map.Seen());
    return true;
}

std::optional<double> LimitChain::BareSound() {
    sound.Arm();
    const QDeadlineTimer quiet(WaitMs);
    // Silence is awaited first, so that the tail of an earlier sound is not taken for this
    // client's. The clock starts only after that.
    while (!sound.HeardSilence() && !quiet.hasExpired())
        Pump();
    const qint64 start = EpochUs();
    const pid_t pid = Start(QFile::encodeName(binFolder + QStringLiteral("/bench_bare_sound")));
    if (pid == 0 || !WaitForExit(pid) || !sound.Seen()) {
        std::fprintf(stderr, "bench_ringing: the bare sound client was not heard\n");
        return std::nullopt;
    }
    return MsSince(start, *sound.Seen());
}

void LimitChain::Pump() {
    // Sleeps until the display or the sink has something, for 10 ms at most. Both watches are then
    // served whatever poll returned, so each must cope with having nothing to read.
    pollfd fds[] = {{map.Fd(), POLLIN, 0}, {sound.Fd(), POLLIN, 0}};
    ::poll(fds, 2, PollMs);
    map.OnReadable();
    sound.OnReadable();
}

// Watches the display and the sink meanwhile; a process that does not end in time is ended.
bool LimitChain::WaitForExit(pid_t pid) {
    const QDeadlineTimer deadline(WaitMs);
    int status = 0;
    // 0 means that the child is still running. An exit noticed up to one poll late does not
    // lengthen the figures, which come from the watches and the child's own text.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The killed child has been reaped by the blocking wait, so none is left behind as a
            // zombie.
            return false;
        }
        Pump();
    }
    // A child ended by a signal counts as failed, like one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
