// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtSoundPlayer.h"

#include "DesktopIdentity.h"
#include "model/SoundFolder.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QUrl>
#include <utility>

Q_LOGGING_CATEGORY(lcSound, "tindrel.sound")

namespace {
bool Readable(const QString& file) {
    const QFileInfo info(file);
    return info.isFile() && info.isReadable();
}

QAudioDevice AnnouncedOutput() {
    QtSoundPlayer::AnnounceToSoundServer();
    return QMediaDevices::defaultAudioOutput();
}
} // namespace

// The client library takes these from the environment when a client connects to the sound
// server, and the server copies them onto each stream. Qt names the client after the
// executable; the name is overridden, the rest only filled in where the user has not. Once only:
// threads that connect meanwhile read the environment, which must then stay as it is.
void QtSoundPlayer::AnnounceToSoundServer() {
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

QtSoundPlayer::QtSoundPlayer(QString fallbackFile, QObject* parent)
    : QObject(parent), fallbackFile(std::move(fallbackFile)), effect(AnnouncedOutput()) {
    effect.setLoopCount(QSoundEffect::Infinite);
    connect(&effect, &QSoundEffect::statusChanged, this, &QtSoundPlayer::OnStatusChanged);
}

void QtSoundPlayer::PlayLooped(const QString& stored) {
    wanted = true;
    Start(Playable(stored));
}

void QtSoundPlayer::Prepare(const QString& stored) {
    if (!wanted)
        Load(Playable(stored));
}

QString QtSoundPlayer::Playable(const QString& stored) const {
    const QString file = SoundFolder::Resolve(stored);
    if (Readable(file))
        return file;
    qCWarning(lcSound) << "cannot read" << file << "- playing" << fallbackFile;
    return fallbackFile;
}

// A source set again would be loaded again.
void QtSoundPlayer::Load(const QString& file) {
    if (Source() != file)
        effect.setSource(QUrl::fromLocalFile(file));
}

void QtSoundPlayer::Start(const QString& file) {
    effect.stop();
    Load(file);
    // A prepared file that failed to load has told so already.
    if (effect.status() == QSoundEffect::Error) {
        OnStatusChanged();
        return;
    }
    // Playing before the file has loaded is queued by Qt until it is ready.
    effect.play();
}

// Decoding errors only show once loading has finished, so the fallback starts from here.
void QtSoundPlayer::OnStatusChanged() {
    if (effect.status() != QSoundEffect::Error || !wanted)
        return;
    if (Source() == fallbackFile) {
        qCWarning(lcSound) << "the default sound" << fallbackFile << "cannot be played either";
        return;
    }
    qCWarning(lcSound) << "cannot play" << Source() << "- playing" << fallbackFile;
    Start(fallbackFile);
}

void QtSoundPlayer::Stop() {
    wanted = false;
    effect.stop();
    effect.setSource(QUrl());
}

bool QtSoundPlayer::HasOutput() const {
    return !QMediaDevices::audioOutputs().isEmpty();
}

double QtSoundPlayer::Level() const {
    return effect.volume();
}

void QtSoundPlayer::SetLevel(double level) {
    effect.setVolume(float(qBound(0.0, level, 1.0)));
}

QString QtSoundPlayer::Source() const {
    return effect.source().toLocalFile();
}

bool QtSoundPlayer::IsPlaying() const {
    return wanted && effect.isPlaying();
}
