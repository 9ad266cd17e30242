// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SoundLevel.h"
#include "SoundPlayer.h"

#include <QObject>
#include <functional>
#include <memory>

class PulsePlayback;
class WaveFile;

// Plays a .wav file looped through a sound server stream of our own (PulsePlayback), made when
// first needed. A file that is missing, is no wave file this program reads, or that the server
// refuses gives way to the fallback file. With no sound server nothing is heard, but nothing
// fails either. The stream tells the sound server it is an alarm of Tindrel, so that mixers name
// it and role policies apply (AnnounceToSoundServer names the process for every connection).
// Used from one thread, which runs an event loop for a refusal to reach the fallback.
class PulseSoundPlayer : public QObject, public SoundPlayer, public SoundLevel {
    Q_OBJECT

public:
    static constexpr int ServerTimeoutMs = 2000;

    // fallbackFile: the program's default alarm sound.
    explicit PulseSoundPlayer(QString fallbackFile, QObject* parent = nullptr);
    ~PulseSoundPlayer() override;

    // Names the process to the sound server for every connection made from now on. It changes
    // the environment: called on the main thread before any other thread starts.
    static void AnnounceToSoundServer();

    void Prepare(const QString& stored) override;
    void PlayLooped(const QString& stored) override;
    void Stop() override;
    // Waits for the connection, at most ServerTimeoutMs.
    bool HasOutput() const override;

    double Level() const override { return level; }
    void SetLevel(double level) override;

    QString Source() const { return source; } // the file opened, after any fallback
    bool IsPlaying() const;

private:
    bool IsOpenFor(const QString& stored) const;
    void Open(const QString& stored, bool corked);
    void OpenFallback(bool corked);
    void OpenFile(const QString& file, const WaveFile& wave, bool corked);
    void OnRefused(quint64 serial);
    PulsePlayback& Playback() const;

    const QString fallbackFile;
    const std::function<void(quint64)> onRefused;
    mutable std::unique_ptr<PulsePlayback> playback;
    QString asked;       // the file the open stream was asked for
    QString source;      // what it plays, after any fallback; empty while no stream is open
    quint64 serial = 0;  // of the stream opened last
    bool wanted = false; // between PlayLooped and Stop
    double level = 1.0;
};
