// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSink.h"

#include "ToolOutput.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {
// Drives and reads the default sink by running pactl for each request and searching the text it
// prints. No state is kept between calls, so an answer holds only for the moment it was asked. The
// setters report just whether pactl gave a result, the readers pick one value out of its text, and
// OwnStreams narrows the server's streams to this process by pid.
const QString DefaultSink = QStringLiteral("@DEFAULT_SINK@");
} // namespace

std::optional<QByteArray> PulseSink::Pactl(const QStringList& arguments) {
    return ToolOutput(QStringLiteral("pactl"), arguments);
}

bool PulseSink::ServerAnswers() {
    return Pactl({QStringLiteral("info")}).has_value();
}

bool PulseSink::SetVolumePercent(int percent) {
    // The percent sign makes pactl take the number as a share of full volume; a bare 20 would be a
    // raw level out of 65536.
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
    // The first digits directly before a percent sign win: in the sample above a blank follows
    // 13107, so 20 is captured.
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

QList<QMap<QString, QString>> PulseSink::OwnStreams() {
    QList<QMap<QString, QString>> streams;
    // A failed call becomes empty text, which splits into no blocks, so the answer is an empty
    // list, the same as for a server without streams.
    const QString list = QString::fromUtf8(
        Pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}).value_or(QByteArray()));
    for (const QString& block : list.split(QStringLiteral("Sink Input #"), Qt::SkipEmptyParts)) {
        QMap<QString, QString> properties;
        for (const QString& line : block.split('\n')) {
            const qsizetype equals = line.indexOf(QStringLiteral(" = \""));
            // The separator is four characters long, so the value starts at equals + 4 and
            // chopped(1) drops the closing quote: media.name = "tone" gives tone.
            if (equals > 0 && line.endsWith('"'))
                properties[line.left(equals).trimmed()] = line.mid(equals + 4).chopped(1);
            else if (line.trimmed().startsWith(QStringLiteral("Corked: ")))
                properties[QStringLiteral("Corked")] = line.trimmed().mid(8);
        }
        // A block without the pid property compares as an empty string, which equals no pid, so it
        // is left out.
        if (properties.value(QStringLiteral("application.process.id")) ==
            QString::number(QCoreApplication::applicationPid()))
            streams << properties;
    }
    return streams;
}
