// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramStart.h"

#include "EpochClock.h"
#include "model/SystemClock.h"
#include "storage/AlarmFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int StartWaitMs = 120000; // a hundred thousand alarms take a while on a busy machine
constexpr int PollMs = 10;
constexpr int HoursAhead = 2; // no alarm of the file comes due while the benchmark runs
const QByteArray MainTitle = QStringLiteral("Напоминания").toUtf8();

// The environment kept alive for posix_spawn.
struct Environment {
    // The pointers lead into the buffers that entries holds, so entries must stay unchanged once
    // they are taken, and the object must outlive the posix_spawn call that reads them.
    explicit Environment(const QProcessEnvironment& environment) {
        for (const QString& entry : environment.toStringList())
            entries.push_back(entry.toLocal8Bit());
        for (QByteArray& entry : entries)
            pointers.push_back(entry.data());
        // posix_spawn finds the end of the environment by this null pointer, as it is given no
        // count.
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> entries;
    std::vector<char*> pointers;
};

// Without its output: what it says is for the tests.
pid_t Spawn(const QByteArray& program, Environment& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* const arguments[] = {const_cast<char*>(program.constData()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns an error number, 0 for success. A failure becomes pid 0, which no child
    // ever has in its parent.
    const bool started = posix_spawn(&pid, program.constData(), &actions, nullptr, arguments,
                                     environment.pointers.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}
} // namespace

ProgramStart::ProgramStart() : map(MainTitle) {
    // The daemon is started only once the home is prepared; if either step fails, ready stays
    // false.
    ready = home.Prepare() && home.StartDaemon();
}

bool ProgramStart::WriteAlarms(int count, bool live) {
    const DateTime soon = SystemClock::Instance().Now().AddSpan(0, HoursAhead, 0, 0);
    const RegistrationTrigger parked{home.Tindrel().toStdString(), "", {2030, 1, 1}};
    AlarmTable alarms;
    for (int i = 0; i < count; ++i) {
        Alarm alarm;
        alarm.name = QStringLiteral("Alarm %1").arg(i);
        // Spread over one hour, then around again: alarm 3599 is the last second, alarm 3600
        // shares alarm 0's. With 100000 alarms, up to 28 fall on one second.
        alarm.time = soon.AddSpan(0, 0, 0, i % 3600);
        if (live) {
            const Result<std::uint32_t> created =
                home.Store().Create(parked, RegistrationStore::Durability::Later);
            // Given up before the alarm file is written; the registrations already made are not
            // taken back here.
            if (!created.Ok())
                return false;
            alarm.handle = created.Value();
        }
        alarms.Append(alarm);
    }
    XmlDocument document;
    return SaveAlarms(document, home.AlarmsPath(), alarms);
}

std::optional<double> ProgramStart::Measure() {
    Environment environment(home.Environment());
    const QByteArray program = QFile::encodeName(home.Tindrel());
    // Reads what the previous start's window left queued before arming, so that it does not count
    // for this start.
    map.OnReadable();
    map.Arm();
    // Taken after the environment is built and just before the spawn, so only the spawn itself and
    // what follows count.
    const qint64 start = EpochUs();
    const pid_t pid = Spawn(program, environment);
    if (pid == 0)
        return std::nullopt;
    const QDeadlineTimer deadline(StartWaitMs);
    bool ended = false;
    while (!map.Seen() && !deadline.hasExpired() && !ended) {
        Pump(PollMs);
        // WNOHANG returns the pid only when the program has ended, and reaps it then. Remembering
        // that keeps the kill below from a pid the system may have given to another process.
        ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
    }
    // Read again after the loop, as the last pass may have seen the window just as the program
    // ended or the time ran out.
    const std::optional<qint64> seen = map.Seen();
    // Ended at once: what it does after the window shows is not the start's.
    if (!ended) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    if (!seen)
        return std::nullopt;
    // Microseconds to milliseconds: a window seen 1500000 after the start gives 1500.0.
    return double(*seen - start) / 1000.0;
}

void ProgramStart::Pump(int timeoutMs) {
    pollfd fd{map.Fd(), POLLIN, 0};
    ::poll(&fd, 1, timeoutMs);
    map.OnReadable();
}
