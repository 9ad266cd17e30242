// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSoundPlayer.h"

#include "DesktopIdentity.h"
#include "PulsePlayback.h"
#include "WaveFile.h"
#include "model/SoundFolder.h"

#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(lcSound, "tindrel.sound")

// The client library takes these from the environment when a client connects to the sound
// server, and the server copies them onto each stream. The name is overridden, the rest only
// filled in where the user has not. Once only: threads that connect meanwhile read the
// environment, which must then stay as it is.
void PulseSoundPlayer::AnnounceToSoundServer() {
    static bool announced = false;
    if (std::exchange(announced, true))
        return;
    qputenv("PULSE_PROP_OVERRIDE_application.name", DesktopIdentity::AppName().toUtf8());
    for (const auto& [name, value] :
         {std::pair{"PULSE_PROP_media.role", QByteArray("alarm")},
          {"PULSE_PROP_application.icon_name", DesktopIdentity::DesktopId().toUtf8()}}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    }
}

// A refusal comes on the loop's thread and is handled on ours.
PulseSoundPlayer::PulseSoundPlayer(QString fallbackFile, QObject* parent)
    : QObject(parent), fallbackFile(std::move(fallbackFile)), onRefused([this](quint64 refused) {
          QMetaObject::invokeMethod(
              this, [this, refused] { OnRefused(refused); }, Qt::QueuedConnection);
      }) {
    AnnounceToSoundServer();
}

// The loop thread ends before the rest goes, so no refusal is handed to a player half gone.
PulseSoundPlayer::~PulseSoundPlayer() {
    playback.reset();
}

PulsePlayback& PulseSoundPlayer::Playback() const {
    if (!playback)
        playback = std::make_unique<PulsePlayback>(onRefused);
    return *playback;
}

bool PulseSoundPlayer::IsOpenFor(const QString& stored) const {
    return !source.isEmpty() && SoundFolder::Resolve(stored) == asked;
}

// A sound that plays is not replaced by a prepared one.
void PulseSoundPlayer::Prepare(const QString& stored) {
    if (!wanted && !IsOpenFor(stored))
        Open(stored, true);
}

// A stream prepared for the same file only has to start.
void PulseSoundPlayer::PlayLooped(const QString& stored) {
    const bool prepared = !wanted && IsOpenFor(stored);
    wanted = true;
    if (prepared)
        Playback().Start();
    else
        Open(stored, false);
}

void PulseSoundPlayer::Open(const QString& stored, bool corked) {
    const QString file = SoundFolder::Resolve(stored);
    asked = file;
    const WaveFile wave = WaveFile::Read(file);
    if (wave.IsPlayable()) {
        OpenFile(file, wave, corked);
        return;
    }
    qCWarning(lcSound) << "cannot play" << file << "-" << wave.Error() << "- playing"
                       << fallbackFile;
    OpenFallback(corked);
}

void PulseSoundPlayer::OpenFallback(bool corked) {
    const WaveFile fallback = WaveFile::Read(fallbackFile);
    if (fallback.IsPlayable()) {
        OpenFile(fallbackFile, fallback, corked);
        return;
    }
    qCWarning(lcSound) << "the default sound" << fallbackFile
                       << "cannot be played either:" << fallback.Error();
    Playback().Close();
    source.clear();
}

void PulseSoundPlayer::OpenFile(const QString& file, const WaveFile& wave, bool corked) {
    source = file;
    serial = Playback().Open(wave, corked, level);
}

// The server took the connection but not the stream: its format, most likely.
void PulseSoundPlayer::OnRefused(quint64 refused) {
    if (refused != serial || source.isEmpty())
        return;
    if (source == fallbackFile) {
        qCWarning(lcSound) << "the server refuses the default sound" << fallbackFile << "too";
        return;
    }
    qCWarning(lcSound) << "the server refuses" << source << "- playing" << fallbackFile;
    OpenFallback(!wanted);
}

void PulseSoundPlayer::Stop() {
    wanted = false;
    source.clear();
    asked.clear();
    if (playback)
        playback->Close();
}

bool PulseSoundPlayer::HasOutput() const {
    return Playback().HasOutput(ServerTimeoutMs);
}

void PulseSoundPlayer::SetLevel(double newLevel) {
    level = qBound(0.0, newLevel, 1.0);
    if (playback)
        playback->SetLevel(level);
}

bool PulseSoundPlayer::IsPlaying() const {
    return wanted && playback && playback->IsPlaying();
}
