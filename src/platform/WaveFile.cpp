// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveFile.h"

#include <QFile>
#include <QtAlgorithms>
#include <QtEndian>
#include <iterator>
#include <optional>

namespace {
// Turns the bytes of a RIFF or RIFX wave file into samples with a PulseAudio sample spec and
// channel map. FromBytes() walks the chunks and remembers the format and the data, in whichever
// order they come; ReadFormat() must then succeed before the data is cut, because the frame size
// comes from the format. A failure is told by the error text in the returned object.
constexpr quint16 TagPcm = 1;
constexpr quint16 TagFloat = 3;
constexpr quint16 TagALaw = 6;
constexpr quint16 TagMuLaw = 7;
constexpr quint16 TagExtensible = 0xFFFE;
constexpr qsizetype ChunkHeader = 8;
constexpr qsizetype PlainFormatSize = 16;
constexpr qsizetype ExtensibleFormatSize = 40;
// The extensible form's subformat is a GUID whose first two bytes are the plain tag and whose
// rest is always this.
constexpr char SubformatTail[] = "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71";

// Little- or big-endian numbers out of a byte range that the caller has checked.
struct Numbers {
    // Borrowed, so the byte array must outlive this.
    const char* at;
    bool bigEndian;

    quint16 U16(qsizetype offset) const {
        return bigEndian ? qFromBigEndian<quint16>(at + offset)
                         : qFromLittleEndian<quint16>(at + offset);
    }
    quint32 U32(qsizetype offset) const {
        return bigEndian ? qFromBigEndian<quint32>(at + offset)
                         : qFromLittleEndian<quint32>(at + offset);
    }
};

std::optional<pa_sample_format_t> IntegerFormat(int containerBits, int validBits, bool bigEndian) {
    switch (containerBits) {
    // Wave files store 8-bit samples unsigned, and single bytes have no byte order.
    case 8:
        return PA_SAMPLE_U8;
    case 16:
        return bigEndian ? PA_SAMPLE_S16BE : PA_SAMPLE_S16LE;
    case 24:
        return bigEndian ? PA_SAMPLE_S24BE : PA_SAMPLE_S24LE;
    case 32:
        if (validBits == 24)
            return bigEndian ? PA_SAMPLE_S24_32BE : PA_SAMPLE_S24_32LE;
        return bigEndian ? PA_SAMPLE_S32BE : PA_SAMPLE_S32LE;
    default:
        return std::nullopt;
    }
}

std::optional<pa_sample_format_t> SampleFormat(quint16 tag, int containerBits, int validBits,
                                               bool bigEndian) {
    switch (tag) {
    case TagPcm:
        return IntegerFormat(containerBits, validBits, bigEndian);
    case TagFloat:
        // PulseAudio has no sample format for 64-bit floats, so those are refused.
        if (containerBits == 32)
            return bigEndian ? PA_SAMPLE_FLOAT32BE : PA_SAMPLE_FLOAT32LE;
        return std::nullopt;
    case TagALaw:
        return containerBits == 8 ? std::optional(PA_SAMPLE_ALAW) : std::nullopt;
    case TagMuLaw:
        return containerBits == 8 ? std::optional(PA_SAMPLE_ULAW) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// The speaker positions of the extensible form's mask, bit 0 upwards.
constexpr pa_channel_position_t MaskPositions[] = {
    PA_CHANNEL_POSITION_FRONT_LEFT,
    PA_CHANNEL_POSITION_FRONT_RIGHT,
    PA_CHANNEL_POSITION_FRONT_CENTER,
    PA_CHANNEL_POSITION_LFE,
    PA_CHANNEL_POSITION_REAR_LEFT,
    PA_CHANNEL_POSITION_REAR_RIGHT,
    PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,
    PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,
    PA_CHANNEL_POSITION_REAR_CENTER,
    PA_CHANNEL_POSITION_SIDE_LEFT,
    PA_CHANNEL_POSITION_SIDE_RIGHT,
    PA_CHANNEL_POSITION_TOP_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_LEFT,
    PA_CHANNEL_POSITION_TOP_FRONT_CENTER,
    PA_CHANNEL_POSITION_TOP_FRONT_RIGHT,
    PA_CHANNEL_POSITION_TOP_REAR_LEFT,
    PA_CHANNEL_POSITION_TOP_REAR_CENTER,
    PA_CHANNEL_POSITION_TOP_REAR_RIGHT,
};

// The mask's positions when it names one per channel, else the default order of the form.
pa_channel_map ChannelMap(int count, quint32 mask) {
    pa_channel_map map;
    // A plain format passes mask 0, which names no speaker and so takes the default order, as does
    // a mask with a bit beyond the table. Two channels with mask 0x3 pass; two channels with mask
    // 0x4 do not.
    if (qPopulationCount(mask) != uint(count) || mask >> std::size(MaskPositions) != 0) {
        pa_channel_map_init_extend(&map, unsigned(count), PA_CHANNEL_MAP_WAVEEX);
        return map;
    }
    map.channels = quint8(count);
    int channel = 0;
    // Channels lie in the file in the order of the mask's bits, lowest first: mask 0x33 gives
    // front left, front right, rear left, rear right.
    for (size_t bit = 0; bit < std::size(MaskPositions); ++bit) {
        if (mask & (1u << bit))
            map.map[channel++] = MaskPositions[bit];
    }
    return map;
}
} // namespace

// The chunks that matter, as offsets into the file's bytes; the data chunk cut to the file.
struct WaveFile::Chunks {
    // Unset, like a negative dataAt, means that the chunk has not been met yet.
    std::optional<QByteArray> format;
    qsizetype dataAt = -1;
    qsizetype dataSize = 0;
};

WaveFile WaveFile::Failed(const QString& why) {
    WaveFile wave;
    wave.error = why;
    return wave;
}

WaveFile WaveFile::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(file.errorString());
    return FromBytes(file.readAll());
}

WaveFile WaveFile::FromBytes(const QByteArray& bytes) {
    if (bytes.size() < 12 || bytes.mid(8, 4) != "WAVE")
        return Failed(QStringLiteral("not a wave file"));
    // RIFX is the big-endian form: chunk sizes, format fields and samples all follow it.
    const bool bigEndian = bytes.startsWith("RIFX");
    if (!bigEndian && !bytes.startsWith("RIFF"))
        return Failed(QStringLiteral("not a wave file"));
    Chunks chunks;
    // The size in the file's own header is not used; the real number of bytes bounds the walk.
    for (qsizetype at = 12; at + ChunkHeader <= bytes.size();) {
        // 64 bits wide, so that adding the position and the padding to the largest 32-bit size
        // cannot overflow.
        const qint64 size = Numbers{bytes.constData() + at, bigEndian}.U32(4);
        const qsizetype body = at + ChunkHeader;
        // A chunk that claims 1000 bytes where 300 are left is taken as 300, so a file cut short
        // still gives the samples it has.
        const qsizetype held = qsizetype(qMin<qint64>(size, bytes.size() - body));
        const QByteArray id = bytes.mid(at, 4);
        // The first chunk of each kind counts; later ones are skipped.
        if (id == "fmt " && !chunks.format)
            chunks.format = bytes.mid(body, held);
        else if (id == "data" && chunks.dataAt < 0) {
            chunks.dataAt = body;
            chunks.dataSize = held;
        }
        // Chunks are padded to an even length: a body at 20 of size 5 puts the next header at 26.
        // A size beyond the end stops at the end, which ends the loop.
        at = qsizetype(qMin<qint64>(body + size + (size & 1), bytes.size()));
    }
    if (!chunks.format)
        return Failed(QStringLiteral("no format chunk"));
    WaveFile wave;
    // ReadFormat() has already put its reason into wave.error.
    if (!wave.ReadFormat(*chunks.format, bigEndian))
        return wave;
    // Not zero, as ReadFormat() accepted the format; the remainder below divides by it.
    const qsizetype frame = qsizetype(pa_frame_size(&wave.format));
    if (chunks.dataAt < 0 || chunks.dataSize < frame)
        return Failed(QStringLiteral("no samples"));
    // A partial last frame is dropped: with 4-byte frames, 1003 bytes become 1000.
    wave.samples = bytes.mid(chunks.dataAt, chunks.dataSize - chunks.dataSize % frame);
    return wave;
}

bool WaveFile::ReadFormat(const QByteArray& chunk, bool bigEndian) {
    // Covers the reads below up to offset 16; the extensible fields need the longer check further
    // down.
    if (chunk.size() < PlainFormatSize) {
        error = QStringLiteral("format chunk too short");
        return false;
    }
    const Numbers numbers{chunk.constData(), bigEndian};
    quint16 tag = numbers.U16(0);
    const quint16 count = numbers.U16(2);
    const quint32 rate = numbers.U32(4);
    const quint16 blockAlign = numbers.U16(12);
    const quint16 containerBits = numbers.U16(14);
    quint16 validBits = containerBits;
    quint32 mask = 0;
    if (tag == TagExtensible) {
        // The subformat's GUID takes bytes 24 to 39, with the plain tag in its first two. The tail
        // is compared with an explicit length because it begins with a zero byte, which would end
        // a C string.
        if (chunk.size() < ExtensibleFormatSize ||
            chunk.mid(26, 14) != QByteArray(SubformatTail, 14)) {
            error = QStringLiteral("unknown extensible format");
            return false;
        }
        validBits = numbers.U16(18);
        mask = numbers.U32(20);
        tag = numbers.U16(24);
    }
    const std::optional<pa_sample_format_t> sampleFormat =
        SampleFormat(tag, containerBits, validBits, bigEndian);
    if (!sampleFormat) {
        error =
            QStringLiteral("unsupported sample format %1 of %2 bits").arg(tag).arg(containerBits);
        return false;
    }
    // The channel field is one byte wide: without the limit 258 channels would wrap to 2 and look
    // valid. The check below uses the unclamped count.
    format = pa_sample_spec{*sampleFormat, rate, quint8(qMin<quint16>(count, 255))};
    // The file's frame size must match the computed one, for example 4 bytes for 16-bit stereo;
    // otherwise samples would be read at the wrong offsets.
    if (count > PA_CHANNELS_MAX || !pa_sample_spec_valid(&format) ||
        blockAlign != pa_frame_size(&format)) {
        error = QStringLiteral("unsupported layout: %1 channels, %2 Hz, %3 bytes a frame")
                    .arg(count)
                    .arg(rate)
                    .arg(blockAlign);
        return false;
    }
    // Only reached with a count PulseAudio accepts, which ChannelMap() relies on.
    channels = ChannelMap(count, mask);
    return true;
}
