// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SoundLevel.h"
#include "SoundPlayer.h"

#include <QObject>
#include <QSoundEffect>

// Plays through Qt Multimedia, looped without end until stopped. A file that is missing or that
// Qt cannot decode gives way to the fallback file, as soon as loading reports the error. With no
// audio device nothing is heard, but nothing fails either. The stream tells the sound server it
// is an alarm of Tindrel, so that mixers name it and role policies apply: made before anything
// else of the process reaches the server, the first player sets that for the whole process
// (AnnounceToSoundServer does it earlier still).
class QtSoundPlayer : public QObject, public SoundPlayer, public SoundLevel {
    Q_OBJECT

public:
    // fallbackFile: the program's default alarm sound.
    explicit QtSoundPlayer(QString fallbackFile, QObject* parent = nullptr);

    // Names the process to the sound server for every connection made from now on. It changes
    // the environment: called on the main thread before any other thread starts.
    static void AnnounceToSoundServer();

    void PlayLooped(const QString& stored) override;
    // Loads what PlayLooped(stored) would play, in the background, so that it need not wait;
    // plays nothing.
    void Prepare(const QString& stored);
    void Stop() override;
    bool HasOutput() const override;

    double Level() const override;
    void SetLevel(double level) override;

    QString Source() const; // the file being played, after any fallback; empty when stopped
    bool IsPlaying() const;

private:
    QString Playable(const QString& stored) const;
    void Load(const QString& file);
    void Start(const QString& file);
    void OnStatusChanged();

    QString fallbackFile;
    QSoundEffect effect;
    bool wanted = false; // between PlayLooped and Stop
};
