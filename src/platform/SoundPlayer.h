// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Plays one sound at a time for this process, looped until stopped. A file that cannot be played
// falls back to the program's default alarm sound, so a ring is never silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // `stored` as the alarm holds it: the handheld's "\Windows\X" names X in our sounds folder.
    // Readies what PlayLooped(stored) would play, silent until then, so that it starts at once;
    // a sound that plays goes on.
    virtual void Prepare(const QString& stored) = 0;
    virtual void PlayLooped(const QString& stored) = 0;
    virtual void Stop() = 0;
    // False when nothing can be heard at all: no sound server, no output device.
    virtual bool HasOutput() const = 0;
};
