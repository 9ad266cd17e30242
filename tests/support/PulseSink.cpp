// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSink.h"

#include "ToolOutput.h"

#include <QRegularExpression>

namespace {
const QString DefaultSink = QStringLiteral("@DEFAULT_SINK@");
} // namespace

std::optional<QByteArray> PulseSink::Pactl(const QStringList& arguments) {
    return ToolOutput(QStringLiteral("pactl"), arguments);
}

bool PulseSink::ServerAnswers() {
    return Pactl({QStringLiteral("info")}).has_value();
}

bool PulseSink::SetVolumePercent(int percent) {
    return Pactl({QStringLiteral("set-sink-volume"), DefaultSink, QString::number(percent) + '%'})
        .has_value();
}

bool PulseSink::SetMuted(bool muted) {
    return Pactl({QStringLiteral("set-sink-mute"), DefaultSink,
                  muted ? QStringLiteral("1") : QStringLiteral("0")})
        .has_value();
}

// "Volume: front-left: 13107 /  20% / -41.94 dB,   front-right: ..."
std::optional<int> PulseSink::VolumePercent() {
    const std::optional<QByteArray> out = Pactl({QStringLiteral("get-sink-volume"), DefaultSink});
    if (!out)
        return std::nullopt;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("(\\d+)%")).match(QString::fromUtf8(*out));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// "Mute: yes"
std::optional<bool> PulseSink::Muted() {
    const std::optional<QByteArray> out = Pactl({QStringLiteral("get-sink-mute"), DefaultSink});
    if (!out)
        return std::nullopt;
    return out->contains("yes");
}
