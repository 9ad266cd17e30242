// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <pulse/channelmap.h>
#include <pulse/sample.h>

// A .wav file's samples as the sound server takes them: the file's own sample format, rate and
// channels, nothing converted or resampled. Reads RIFF (little-endian) and RIFX (big-endian)
// files of 8-bit unsigned, 16-, 24- and 32-bit integer or 32-bit float PCM, A-law and µ-law,
// plain or in the extensible form, any number of channels the server takes. A data chunk that
// claims more than the file holds is read as far as the file goes.
class WaveFile {
public:
    // A file that cannot be played has Error() set and no samples.
    static WaveFile Read(const QString& path);
    static WaveFile FromBytes(const QByteArray& bytes);

    bool IsPlayable() const { return error.isEmpty(); }
    QString Error() const { return error; }
    const pa_sample_spec& Format() const { return format; }
    const pa_channel_map& Channels() const { return channels; }
    // Whole frames only.
    const QByteArray& Samples() const { return samples; }

private:
    struct Chunks;

    static WaveFile Failed(const QString& why);
    bool ReadFormat(const QByteArray& chunk, bool bigEndian);

    QString error;
    pa_sample_spec format{};
    pa_channel_map channels{};
    QByteArray samples;
};
