#include "QtSoundPlayer.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcSound, "tindrel.sound")

namespace {
bool Readable(const QString& file) {
    const QFileInfo info(file);
    return info.isFile() && info.isReadable();
}
} // namespace

QtSoundPlayer::QtSoundPlayer(QString fallbackFile, QObject* parent)
    : QObject(parent), fallbackFile(std::move(fallbackFile)) {
    effect.setLoopCount(QSoundEffect::Infinite);
    connect(&effect, &QSoundEffect::statusChanged, this, &QtSoundPlayer::OnStatusChanged);
}

void QtSoundPlayer::PlayLooped(const QString& file) {
    wanted = true;
    if (Readable(file)) {
        Start(file);
        return;
    }
    qCWarning(lcSound) << "cannot read" << file << "- playing" << fallbackFile;
    Start(fallbackFile);
}

void QtSoundPlayer::Start(const QString& file) {
    effect.stop();
    effect.setSource(QUrl::fromLocalFile(file));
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
