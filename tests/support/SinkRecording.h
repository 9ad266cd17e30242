// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QProcess>
#include <QString>

// What the default sink plays, after its volume and mute, recorded from its monitor into a file
// as 16-bit stereo samples at 44100 Hz, from construction until Stop. A file never holds the
// recorder back, so the recording keeps time however busy the test is.
class SinkRecording {
public:
    explicit SinkRecording(QString path);
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    bool IsRunning() const { return recorder.state() == QProcess::Running; }
    qint64 Milliseconds() const;
    // Waits until the recording has grown by the milliseconds; false when it stalls.
    bool WaitForMore(int milliseconds, int timeoutMs);
    void Stop();
    // The root mean square of each block of the recording, 0 (silence) to 1 (full scale).
    QList<double> BlockLevels(int blockMs) const;

private:
    QProcess recorder;
    const QString path;
};
