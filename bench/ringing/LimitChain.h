// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MapWatch.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>

class SoundWatch;

// What this machine needs at least for each step of a ring, measured one round at a time beside
// the rings: a trivial process spawned and ended, a bare Qt Widgets process up to its
// QApplication and to its dialog mapped on the X display, a fresh sound server client up to its
// first sound in the sink, and an atomic replace of a file as large as the alarm file. Process
// times run from just before posix_spawn, so they hold the spawn. The limits follow the ring's
// order: the alarm is saved off before the dialog opens, and the sound starts after the save.
class LimitChain {
public:
    struct Round {
        double spawn = 0;   // ms, posix_spawn of /bin/true until it has ended
        double qtReady = 0; // ms, the bare Qt process's QApplication constructed
        double dialog = 0;  // ms, its dialog mapped
        double sound = 0;   // ms, the fresh client's first sound
        double replace = 0; // ms, write a temporary file, fsync, rename

        double Saved() const { return qtReady + replace; }
        double Mapped() const { return dialog + replace; }
        double Sounding() const { return Saved() + sound - spawn; }
    };

    // binFolder: where bench_bare_dialog and bench_bare_sound are. The replaced file goes into
    // `folder`, with `content`.
    LimitChain(QString binFolder, QString folder, QByteArray content, SoundWatch& sound);

    bool IsReady() const { return map.IsReady(); }
    std::optional<Round> Measure();

private:
    std::optional<double> Spawn();
    std::optional<double> Replace();
    bool BareDialog(Round& round);
    std::optional<double> BareSound();
    void Pump();
    bool WaitForExit(pid_t pid);

    const QString binFolder;
    const QByteArray path;
    const QByteArray content;
    SoundWatch& sound;
    MapWatch map;
};
