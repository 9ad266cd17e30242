// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneFile.h"

#include <QDataStream>
#include <QFile>
#include <cmath>

namespace {
constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int BytesPerSample = 2;
} // namespace

bool WriteToneFile(const QString& path, int hz, int milliseconds, double amplitude) {
    const quint32 frames = quint32(qint64(Rate) * milliseconds / 1000);
    const quint32 dataBytes = frames * Channels * BytesPerSample;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(Channels) << quint32(Rate)
        << quint32(Rate * Channels * BytesPerSample) << quint16(Channels * BytesPerSample)
        << quint16(8 * BytesPerSample);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < frames; ++i) {
        const auto sample =
            qint16(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * i / Rate)));
        out << sample << sample;
    }
    return out.status() == QDataStream::Ok;
}
