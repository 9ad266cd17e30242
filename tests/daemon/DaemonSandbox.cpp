// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonSandbox.h"

#include <QDir>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>

// The tests' own store object works on the folder under the sandbox's state folder, so it sees the
// same registrations as a process that uses that state folder.
DaemonSandbox::DaemonSandbox()
    : store((StateFolder() + QStringLiteral("/tindrel/registrations")).toStdString()) {}

QString DaemonSandbox::StoreFolder() const {
    return QString::fromStdString(store.Folder());
}

QProcessEnvironment DaemonSandbox::Environment() const {
    QProcessEnvironment environment = TestHome::Environment();
    // Matches UtcWallTime(): a trigger written in UTC is the same instant for a process that reads
    // it as local time.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    environment.insert(QStringLiteral("TINDREL_RECORD"), RecordFile());
    // What the daemon prints for a person, read by these tests, in English.
    environment.insert(QStringLiteral("LC_MESSAGES"), QStringLiteral("C.UTF-8"));
    // An unclaimed or missed ring is started again after 1 s rather than 5 s.
    environment.insert(QStringLiteral("TINDREL_RESTART_DELAY_S"), QStringLiteral("1"));
    return environment;
}

// The time counts from the moment of this call; a negative number of seconds gives a trigger
// already past.
RegistrationTrigger DaemonSandbox::RecorderAt(const std::string& arguments, std::int64_t seconds) {
    return {TINDREL_RECORDER_PATH, arguments, UtcWallTime(Now() + seconds)};
}

WallTime DaemonSandbox::UtcWallTime(std::int64_t instant) {
    return WallTime::FromNaiveSeconds(instant);
}

std::int64_t DaemonSandbox::Now() {
    return std::int64_t(std::time(nullptr));
}

// A failure only warns and gives 0, so the calling test goes on and has to check the handle.
std::uint32_t DaemonSandbox::CreateOrFail(const RegistrationTrigger& trigger) {
    const Result<std::uint32_t> created = store.Create(trigger);
    if (!created.Ok())
        qWarning("create failed: %s", created.Message().c_str());
    return created.Ok() ? created.Value() : 0;
}

FileDescriptor DaemonSandbox::HoldStoreLock() const {
    // The store's folder may not exist yet, and open() does not create missing parents.
    QDir().mkpath(StoreFolder());
    FileDescriptor lock(
        ::open((store.Folder() + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.IsOpen() || ::flock(lock.Get(), LOCK_EX) != 0)
        qFatal("cannot hold the store's lock");
    // The lock lasts as long as the caller keeps this descriptor open.
    return lock;
}
