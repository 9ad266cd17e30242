// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>

// Records what the default sink plays, after its volume and mute, through parec from its
// monitor, as 16-bit stereo samples at 44100 Hz. One recording runs for the object's lifetime, so
// the sink wakes once and then delivers steadily.
class SinkMonitor {
public:
    static constexpr int BytesPerMs = 44100 * 2 * 2 / 1000;

    SinkMonitor();
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // The next milliseconds of sound, after dropping skipMs of what the sink still held from
    // before; empty when the recording stalls. The event loop runs meanwhile, as this process's
    // own sound is fed from it.
    QByteArray Next(int skipMs, int milliseconds);
    // The root mean square of 16-bit samples, 0 (silence) to 1 (full scale).
    static double Rms(const QByteArray& samples);
    // Starts parec on the default sink's monitor, in the format above; a short latency makes the
    // monitor deliver steadily rather than in blocks of seconds.
    static void StartRecorder(QProcess& recorder, int latencyMs);

private:
    QProcess recorder;
};
