// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordedStart.h"
#include "TestHome.h"
#include "registrations/FileDescriptor.h"
#include "registrations/RegistrationStore.h"

#include <QProcessEnvironment>
#include <cstdint>
#include <vector>

// A test home with a registration store in its state folder and the record file of the recorder
// program. Its daemons run with TZ=UTC, so the wall clock is UTC.
class DaemonSandbox : public TestHome {
public:
    DaemonSandbox();

    QString StoreFolder() const;
    QString RecordFile() const { return Path(QStringLiteral("record.txt")); }
    // For the daemon, `--list` and client processes: the home's, with TZ and TINDREL_RECORD.
    QProcessEnvironment Environment() const;
    static QString Daemon() { return QStringLiteral(TINDREL_SCHEDULER_PATH); }
    // A log file no daemon of this sandbox has written yet.
    QString NewLog() { return Path(QStringLiteral("scheduler-%1.log").arg(++logs)); }

    RegistrationStore& Store() { return store; }
    // A trigger that starts the recorder with `arguments` at the current second plus `seconds`.
    static RegistrationTrigger RecorderAt(const std::string& arguments, std::int64_t seconds);
    // The UTC wall-clock time of an instant (seconds since the epoch).
    static WallTime UtcWallTime(std::int64_t instant);
    static std::int64_t Now();
    std::uint32_t CreateOrFail(const RegistrationTrigger& trigger);
    // Takes the store's lock as a stuck process would hold it, until the descriptor is closed.
    FileDescriptor HoldStoreLock() const;
    std::vector<RecordedStart> Records() const { return RecordedStart::ReadAll(RecordFile()); }
    std::size_t RecordCount() const { return Records().size(); }

private:
    RegistrationStore store;
    int logs = 0;
};
