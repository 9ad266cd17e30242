// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WaveFile.h"

#include <QTest>
#include <QtEndian>

namespace {
// Wave headers are little-endian whatever the host is, so the bytes are laid out explicitly.
QByteArray U16(quint16 value) {
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// For example, 44100 is 0xAC44 and becomes the bytes 44 AC 00 00.
QByteArray U32(quint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A claimed size of 0 means the true size of the body; other values let a header lie about its
// length. No padding is added after an odd-sized body, so the caller has to append it.
QByteArray Chunk(const QByteArray& id, const QByteArray& body, quint32 claimed = 0) {
    return id + U32(claimed != 0 ? claimed : quint32(body.size())) + body;
}

// Builds the 16-byte format body. Unless given, the frame size follows from the samples: 2
// channels of 16 bits make 4 bytes, and at 44100 Hz the byte rate is 176400. A given blockAlign
// overrides this, for formats where the sum doesn't work or should disagree.
QByteArray Format(quint16 tag, quint16 channels, quint32 rate, quint16 bits,
                  quint16 blockAlign = 0) {
    const quint16 align = blockAlign != 0 ? blockAlign : quint16(channels * bits / 8);
    return Chunk("fmt ",
                 U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits));
}

// The size counts what follows it: the 4 bytes of "WAVE" and the chunks, but not the 8 bytes
// before.
QByteArray Riff(const QByteArray& chunks) {
    return "RIFF" + U32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}
} // namespace

// The headers that real files carry, right and wrong; the sound itself is heard in the sound
// stream's test.
class WaveFileTest : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheServerCanPlay_data() {
        QTest::addColumn<QByteArray>("bytes");
        // Where this is -1 the two columns after it are not compared; their zeros are only
        // fillers.
        QTest::addColumn<int>("format"); // pa_sample_format_t, or -1 when unplayable
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleBytes");
        const QByteArray pcm16 = Format(1, 2, 44100, 16);
        const QByteArray frames = QByteArray(40, 'x');
        QTest::newRow("16-bit stereo")
            << Riff(pcm16 + Chunk("data", frames)) << int(PA_SAMPLE_S16LE) << 2 << 40;
        // The 3-byte body is followed by one padding byte, since chunks start at even offsets. A
        // reader that forgets it looks for the format chunk one byte too early.
        QTest::newRow("a chunk before the format, odd-sized and padded")
            << Riff(Chunk("LIST", "abc") + QByteArray(1, '\0') + pcm16 + Chunk("data", frames))
            << int(PA_SAMPLE_S16LE) << 2 << 40;
        QTest::newRow("data before the format")
            << Riff(Chunk("data", frames) + pcm16) << int(PA_SAMPLE_S16LE) << 2 << 40;
        // At 4 bytes a frame, 42 bytes hold 10 whole frames, so 40 bytes are kept and 2 dropped.
        QTest::newRow("a part frame at the end is left out")
            << Riff(pcm16 + Chunk("data", QByteArray(42, 'x'))) << int(PA_SAMPLE_S16LE) << 2 << 40;
        // The claimed size is the largest a 32-bit field holds; the reader has to limit it to the
        // 40 bytes that are there, without overflowing while adding it to an offset.
        QTest::newRow("data claimed beyond the file's end")
            << Riff(pcm16 + Chunk("data", frames, 0xFFFFFFFF)) << int(PA_SAMPLE_S16LE) << 2 << 40;
        QTest::newRow("8-bit mono")
            << Riff(Format(1, 1, 8000, 8) + Chunk("data", frames)) << int(PA_SAMPLE_U8) << 1 << 40;
        QTest::newRow("µ-law") << Riff(Format(7, 1, 8000, 8) + Chunk("data", frames))
                               << int(PA_SAMPLE_ULAW) << 1 << 40;
        QTest::newRow("5 channels") << Riff(Format(1, 5, 48000, 16) + Chunk("data", frames))
                                    << int(PA_SAMPLE_S16LE) << 5 << 40;
        // The length is given because the text holds zero bytes, at which the array would
        // otherwise end.
        QTest::newRow("not RIFF") << QByteArray("RIFX\0\0\0\0WAVX", 12) << -1 << 0 << 0;
        QTest::newRow("no format") << Riff(Chunk("data", frames)) << -1 << 0 << 0;
        QTest::newRow("no data") << Riff(pcm16) << -1 << 0 << 0;
        QTest::newRow("less than a frame") << Riff(pcm16 + Chunk("data", "abc")) << -1 << 0 << 0;
        QTest::newRow("format chunk cut short")
            << Riff(Chunk("fmt ", U16(1) + U16(2))) << -1 << 0 << 0;
        // The 40 bytes are five whole frames of 8, so the sample format is the only reason to
        // refuse it.
        QTest::newRow("64-bit float")
            << Riff(Format(3, 1, 44100, 64) + Chunk("data", frames)) << -1 << 0 << 0;
        // 4 bits in one channel would give a frame size of 0 in whole bytes, so one is passed in.
        QTest::newRow("compressed (ADPCM)")
            << Riff(Format(2, 1, 44100, 4, 256) + Chunk("data", frames)) << -1 << 0 << 0;
        // Two 16-bit channels need 4 bytes a frame, but the header says 6.
        QTest::newRow("frame size that does not fit the samples")
            << Riff(Format(1, 2, 44100, 16, 6) + Chunk("data", frames)) << -1 << 0 << 0;
        QTest::newRow("no channels")
            << Riff(Format(1, 0, 44100, 16, 2) + Chunk("data", frames)) << -1 << 0 << 0;
        QTest::newRow("rate 0") << Riff(Format(1, 2, 0, 16) + Chunk("data", frames)) << -1 << 0
                                << 0;
        // PulseAudio takes at most 32 channels. The 66 bytes are two whole frames of 33, so the
        // data itself gives no reason to refuse.
        QTest::newRow("more channels than the server mixes")
            << Riff(Format(1, 33, 44100, 8) + Chunk("data", QByteArray(66, 'x'))) << -1 << 0 << 0;
    }

    void readsWhatTheServerCanPlay() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, sampleBytes);
        const WaveFile wave = WaveFile::FromBytes(bytes);
        QCOMPARE(wave.IsPlayable(), format >= 0);
        if (format < 0) {
            // A refused file has to say why and offer no samples, so that nothing of it can be
            // played by mistake.
            QVERIFY(!wave.Error().isEmpty());
            QVERIFY(wave.Samples().isEmpty());
            return;
        }
        QCOMPARE(int(wave.Format().format), format);
        QCOMPARE(int(wave.Format().channels), channels);
        // The channel map is kept apart from the format, and a stream needs both to agree on the
        // number of channels.
        QCOMPARE(int(wave.Channels().channels), channels);
        QVERIFY(pa_channel_map_valid(&wave.Channels()));
        QCOMPARE(int(wave.Samples().size()), sampleBytes);
    }
};

QTEST_GUILESS_MAIN(WaveFileTest)
#include "WaveFileTest.moc"
