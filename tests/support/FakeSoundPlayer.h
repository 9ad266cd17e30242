// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SoundPlayer.h"

#include <QStringList>

// Records what would be played.
class FakeSoundPlayer : public SoundPlayer {
public:
    void Prepare(const QString& file) override { prepared = file; }
    void PlayLooped(const QString& file) override {
        playing = file;
        calls << QStringLiteral("play ") + file;
    }
    void Stop() override {
        playing.clear();
        calls << QStringLiteral("stop");
    }
    bool HasOutput() const override { return output; }

    QString prepared; // the last file prepared
    QString playing;  // empty when silent
    QStringList calls;
    bool output = true;
};
