// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Makes sure that tindrel-scheduler starts when this user logs in, for a copy whose own login
// start nobody reads (a build tree, a portable folder, a prefix outside the session's
// configuration folders): a user autostart entry pointing at the scheduler beside the executable.
// An entry of the system's, or an enabled systemd user unit, already does it; then nothing is
// written, and an entry this class wrote before (for a copy used before the package came) is
// removed, since it would hide the system's entry or start a second daemon beside the unit. An
// entry that the user switched off stays off.
class LoginAutostart {
public:
    struct Places {
        QString configHome;      // $XDG_CONFIG_HOME: the user's autostart/ is here
        QStringList configDirs;  // $XDG_CONFIG_DIRS: the system's autostart/ folders
        QStringList unitFolders; // where an enabled user unit has its *.target.wants/ link

        static Places Current();
    };

    enum class Outcome {
        Written,
        AlreadyThere,
        CoveredBySystem,
        RemovedOwn, // covered by the system now; the entry written before is gone
        SwitchedOff,
        NoDaemon,
        Failed
    };
    struct Result {
        Outcome outcome;
        QString detail; // the entry's path, or what went wrong
    };

    static constexpr const char* EntryName = "tindrel-scheduler.desktop";

    [[nodiscard]] static Result Ensure(const QString& executablePath, const Places& places);
    // One log line for what Ensure did; the program runs on either way, since the daemon is
    // started now by the program itself.
    static void Report(const Result& result);
    // The entry's text for a scheduler at `schedulerPath`, its Exec line quoted as desktop
    // entries require.
    static QByteArray EntryText(const QString& schedulerPath);
};
