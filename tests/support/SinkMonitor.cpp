// SPDX-License-Identifier: GPL-3.0-or-later
#include "SinkMonitor.h"

#include <QEventLoop>
#include <QTimer>
#include <cmath>

namespace {
// Keeps one parec process recording the default sink's monitor and cuts stretches of time out of
// its raw output. Next discards what has piled up and gathers fresh bytes in a local event loop;
// Rms turns such a stretch into a level. StartRecorder is static and takes the process to start,
// so another recorder can share the format that BytesPerMs is computed from.
constexpr int TimeoutMs = 10000;
} // namespace

void SinkMonitor::StartRecorder(QProcess& recorder, int latencyMs) {
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--device=@DEFAULT_MONITOR@"), QStringLiteral("--raw"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                    QStringLiteral("--channels=2"),
                    QStringLiteral("--latency-msec=%1").arg(latencyMs)});
    recorder.waitForStarted(TimeoutMs);
}

SinkMonitor::SinkMonitor() {
    StartRecorder(recorder, 100);
}

SinkMonitor::~SinkMonitor() {
    recorder.kill();
    recorder.waitForFinished(TimeoutMs);
}

QByteArray SinkMonitor::Next(int skipMs, int milliseconds) {
    // BytesPerMs is 176 after integer division, a multiple of the 4-byte stereo frame, so cuts
    // fall between frames. Next(100, 50) skips 17600 bytes and waits for 26400.
    const qsizetype skip = qsizetype(skipMs) * BytesPerMs;
    const qsizetype wanted = skip + qsizetype(milliseconds) * BytesPerMs;
    recorder.readAllStandardOutput();
    QByteArray samples;
    QEventLoop loop;
    const auto connection =
        QObject::connect(&recorder, &QProcess::readyReadStandardOutput, &loop, [&] {
            samples += recorder.readAllStandardOutput();
            if (samples.size() >= wanted)
                loop.quit();
        });
    QObject::connect(&recorder, &QProcess::finished, &loop, &QEventLoop::quit);
    // The limit is added to the length of sound asked for, so long requests are not cut short.
    QTimer::singleShot(TimeoutMs + skipMs + milliseconds, &loop, &QEventLoop::quit);
    // With no recorder running, nothing but the timer would end the loop.
    if (recorder.state() == QProcess::Running)
        loop.exec();
    QObject::disconnect(connection);
    if (samples.size() < wanted)
        return {};
    return samples.mid(skip, wanted - skip);
}

double SinkMonitor::Rms(const QByteArray& samples) {
    const qsizetype count = samples.size() / 2;
    if (count == 0)
        return 0;
    const auto* values = reinterpret_cast<const qint16*>(samples.constData());
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i)
        sum += double(values[i]) * values[i];
    // 32768 is the magnitude of the lowest 16-bit value: samples all at 16384 give 0.5.
    return std::sqrt(sum / double(count)) / 32768.0;
}
