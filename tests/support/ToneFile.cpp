// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToneFile.h"

#include <QFile>
#include <cmath>
#include <cstring>

namespace {
// Builds a whole WAVE file in memory and then writes it to disk. The samples are encoded first
// because the headers must state their byte count; the format chunk follows, then the outer header
// that sums both. Every multi-byte number goes through one buffer type that knows the byte order,
// so the same flag that picks RIFF or RIFX also turns the samples.
constexpr quint16 TagPcm = 1;
constexpr quint16 TagFloat = 3;
constexpr quint16 TagExtensible = 0xFFFE;
constexpr char SubformatTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

// Appends numbers in the file's byte order.
class Bytes {
public:
    explicit Bytes(bool bigEndian) : bigEndian(bigEndian) {}

    void Raw(const char* text, int size) { bytes.append(text, size); }
    // Keeps the low `size` bytes of value, so a negative sample cast to quint64 comes out as two's
    // complement. 0x1234 in two bytes is shifted by 0 then 8 in little endian, giving 34 12, and
    // by 8 then 0 in big endian, giving 12 34.
    void Number(quint64 value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian ? size - 1 - i : i);
            bytes.append(char((value >> shift) & 0xFF));
        }
    }
    const QByteArray& Data() const { return bytes; }

private:
    bool bigEndian;
    QByteArray bytes;
};

// One sample of -1.0…1.0 as the format stores it.
void Sample(Bytes& out, const ToneFormat& format, double value) {
    if (format.floating) {
        const auto single = float(value);
        quint32 bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        out.Number(bits, 4);
        return;
    }
    if (format.bits == 8) {
        // Eight-bit samples are unsigned around 128: -1.0 gives 1, silence 128 and 1.0 gives 255.
        out.Number(quint64(std::lround(128 + value * 127)), 1);
        return;
    }
    const double full = double((quint64(1) << (format.bits - 1)) - 1);
    out.Number(quint64(std::llround(value * full)), format.bits / 8);
}

void FormatChunk(Bytes& out, const ToneFormat& format) {
    const quint16 tag = format.floating ? TagFloat : TagPcm;
    // Bytes in one frame: 2 channels of 16 bits make 4. Float samples always take 4 bytes, so bits
    // must be 32 with floating set.
    const int blockAlign = format.channels * format.bits / 8;
    out.Raw("fmt ", 4);
    out.Number(format.extensible ? 40 : 16, 4);
    out.Number(format.extensible ? TagExtensible : tag, 2);
    out.Number(quint64(format.channels), 2);
    out.Number(quint64(format.rate), 4);
    out.Number(quint64(format.rate) * quint64(blockAlign), 4);
    out.Number(quint64(blockAlign), 2);
    out.Number(quint64(format.bits), 2);
    if (!format.extensible)
        return;
    out.Number(22, 2);
    out.Number(quint64(format.bits), 2);
    out.Number(format.channels == 1 ? 0x4 : 0x3, 4); // front centre, or front left and right
    out.Number(tag, 2);
    out.Raw(SubformatTail, 14);
}
} // namespace

bool WriteToneFile(const QString& path, int hz, int milliseconds, double amplitude) {
    return WriteToneFile(path, ToneFormat(), hz, milliseconds, 0, amplitude);
}

bool WriteToneFile(const QString& path, const ToneFormat& format, int hz, int milliseconds,
                   int silentMs, double amplitude) {
    const qint64 toneFrames = qint64(format.rate) * milliseconds / 1000;
    const qint64 frames = toneFrames + qint64(format.rate) * silentMs / 1000;
    Bytes samples(format.bigEndian);
    for (qint64 i = 0; i < frames; ++i) {
        const double value =
            i < toneFrames ? amplitude * std::sin(2 * M_PI * hz * double(i) / format.rate) : 0;
        for (int channel = 0; channel < format.channels; ++channel)
            Sample(samples, format, value);
    }
    Bytes formatChunk(format.bigEndian);
    FormatChunk(formatChunk, format);
    Bytes file(format.bigEndian);
    file.Raw(format.bigEndian ? "RIFX" : "RIFF", 4);
    // Counts what follows this field: "WAVE" (4), the format chunk, the data chunk's own header
    // (8) and the samples. A plain format chunk is 24 bytes, so the total is 36 plus the samples.
    file.Number(quint64(4 + formatChunk.Data().size() + 8 + samples.Data().size()), 4);
    file.Raw("WAVE", 4);
    file.Raw(formatChunk.Data().constData(), int(formatChunk.Data().size()));
    file.Raw("data", 4);
    file.Number(quint64(samples.Data().size()), 4);
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file.Data()) != -1 &&
           out.write(samples.Data()) == samples.Data().size();
}
