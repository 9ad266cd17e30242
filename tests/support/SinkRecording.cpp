// SPDX-License-Identifier: GPL-3.0-or-later
#include "SinkRecording.h"

#include "SinkMonitor.h"
#include "WaitUntil.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Has parec write the sink's sound straight into a file and tells the time recorded from the
// file's size. Progress and levels are both read back from that file, so they can be asked for
// during the recording or after Stop.
constexpr int StopTimeoutMs = 10000;
} // namespace

SinkRecording::SinkRecording(QString path) : path(std::move(path)) {
    // QProcess applies the redirection when it starts the program, so it must be set first.
    recorder.setStandardOutputFile(this->path);
    SinkMonitor::StartRecorder(recorder, 50);
}

SinkRecording::~SinkRecording() {
    Stop();
}

qint64 SinkRecording::Milliseconds() const {
    return QFileInfo(path).size() / SinkMonitor::BytesPerMs;
}

bool SinkRecording::WaitForMore(int milliseconds, int timeoutMs) {
    // Growth counts from the size at the call: with 300 ms recorded, asking for 200 waits for 500.
    const qint64 wanted = Milliseconds() + milliseconds;
    return WaitUntil([&] { return Milliseconds() >= wanted; }, timeoutMs,
                     [this] { return !IsRunning(); });
}

void SinkRecording::Stop() {
    if (recorder.state() == QProcess::NotRunning)
        return;
    recorder.kill();
    recorder.waitForFinished(StopTimeoutMs);
}

QList<double> SinkRecording::BlockLevels(int blockMs) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray samples = file.readAll();
    const qsizetype block = qsizetype(blockMs) * SinkMonitor::BytesPerMs;
    QList<double> levels;
    // Only whole blocks are measured: 250 ms in blocks of 100 gives two levels. blockMs must be
    // above zero, or the position would not advance.
    for (qsizetype at = 0; at + block <= samples.size(); at += block)
        levels << SinkMonitor::Rms(samples.mid(at, block));
    return levels;
}
