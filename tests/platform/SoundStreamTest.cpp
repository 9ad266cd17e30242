// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSink.h"
#include "SinkMonitor.h"
#include "ToneFile.h"
#include "ToolOutput.h"
#include "WaitUntil.h"
#include "platform/PulseSoundPlayer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr double Audible = 0.01; // RMS; the tones are written at half of full scale
constexpr int SkipMs = 200;      // what the monitor still held from before a change
constexpr int BlockMs = 10;
constexpr int BlockBytes = BlockMs * SinkMonitor::BytesPerMs;

// What a recording of a tone that sounds and pauses in turn holds: when each sound began, and the
// pitch within the sounds, from the left channel's rising zero crossings in blocks whose
// neighbours sound too.
struct Heard {
    QList<int> onsetsMs;
    double hz = 0;
};

Heard Hear(const QByteArray& samples) {
    QList<bool> sounding;
    for (qsizetype at = 0; at + BlockBytes <= samples.size(); at += BlockBytes)
        sounding << (SinkMonitor::Rms(samples.mid(at, BlockBytes)) > Audible);
    Heard heard;
    qint64 crossings = 0;
    int inner = 0;
    const auto* values = reinterpret_cast<const qint16*>(samples.constData());
    for (qsizetype block = 1; block + 1 < sounding.size(); ++block) {
        if (sounding[block] && !sounding[block - 1])
            heard.onsetsMs << int(block * BlockMs);
        if (!sounding[block - 1] || !sounding[block] || !sounding[block + 1])
            continue;
        ++inner;
        const qsizetype first = block * BlockBytes / 4;
        for (qsizetype frame = first; frame < first + BlockBytes / 4; ++frame)
            crossings += values[2 * (frame - 1)] < 0 && values[2 * frame] >= 0;
    }
    if (inner > 0)
        heard.hz = double(crossings) * 1000 / (double(inner) * BlockMs);
    return heard;
}

// A sound server of the test's own, which it can end while a stream plays.
class OwnServer {
public:
    OwnServer() {
        const QString socket = dir.filePath(QStringLiteral("native"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.path());
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), dir.path());
        // Off the session bus, where the session's server holds the server's name.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/tindrel/bus"));
        environment.remove(QStringLiteral("DISPLAY"));
        server.setProcessEnvironment(environment);
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start(QStringLiteral("pulseaudio"),
                     {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                      QStringLiteral("--system=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--realtime=no"),
                      QStringLiteral("--load=module-null-sink"),
                      QStringLiteral("--load=module-native-protocol-unix socket=%1 "
                                     "auth-anonymous=1 auth-cookie-enabled=0")
                          .arg(socket)});
        address = "unix:" + socket.toUtf8();
    }
    ~OwnServer() { End(); }

    bool Answers() {
        if (!server.waitForStarted()) {
            qWarning() << "pulseaudio:" << server.errorString();
            return false;
        }
        return WaitUntil(
            [this] {
                return ToolOutput(QStringLiteral("pactl"),
                                  {QStringLiteral("-s"), QString::fromUtf8(address),
                                   QStringLiteral("info")})
                    .has_value();
            },
            TestWaitMs, [this] { return server.state() == QProcess::NotRunning; }, 100);
    }
    void End() {
        server.kill();
        server.waitForFinished();
    }
    QByteArray Address() const { return address; }

private:
    QTemporaryDir dir;
    QProcess server;
    QByteArray address;
};
} // namespace

// The sound stream heard on the session's null sink: every wave format plays at its own pitch
// and length, loops, stops, starts from a prepared stream, and goes away cleanly at any moment.
class SoundStreamTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tone;
    std::unique_ptr<SinkMonitor> monitor;

    double Listen(int ms = 300) { return SinkMonitor::Rms(monitor->Next(SkipMs, ms)); }

private slots:
    void initTestCase() {
        if (!PulseSink::ServerAnswers())
            QSKIP("no sound server reachable (pactl info fails); run the tests through "
                  "scripts/session.sh, which starts PulseAudio with a null sink");
        tone = dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(WriteToneFile(tone, 440));
        monitor = std::make_unique<SinkMonitor>();
    }

    void cleanupTestCase() { monitor.reset(); }

    void init() {
        QVERIFY(PulseSink::SetVolumePercent(100));
        QVERIFY(PulseSink::SetMuted(false));
    }

    // 150 ms of tone and 150 ms of silence, over and over: a format read wrongly is heard as noise
    // (another pitch) or at another rate (another period).
    void everyFormatPlaysAtItsPitchAndLength_data() {
        QTest::addColumn<ToneFormat>("format");
        QTest::newRow("8-bit mono 8000 Hz") << ToneFormat{8, false, 1, 8000};
        QTest::newRow("8-bit stereo 11025 Hz") << ToneFormat{8, false, 2, 11025};
        QTest::newRow("16-bit mono 22050 Hz") << ToneFormat{16, false, 1, 22050};
        QTest::newRow("16-bit stereo 44100 Hz") << ToneFormat{16, false, 2, 44100};
        QTest::newRow("24-bit stereo 48000 Hz") << ToneFormat{24, false, 2, 48000};
        QTest::newRow("24-bit mono 96000 Hz") << ToneFormat{24, false, 1, 96000};
        QTest::newRow("32-bit float stereo 44100 Hz") << ToneFormat{32, true, 2, 44100};
        QTest::newRow("32-bit float mono 32000 Hz") << ToneFormat{32, true, 1, 32000};
        QTest::newRow("32-bit integer stereo 48000 Hz") << ToneFormat{32, false, 2, 48000};
        QTest::newRow("16-bit stereo, extensible") << ToneFormat{16, false, 2, 44100, false, true};
        QTest::newRow("32-bit float mono, extensible")
            << ToneFormat{32, true, 1, 48000, false, true};
        QTest::newRow("16-bit stereo, big-endian") << ToneFormat{16, false, 2, 44100, true};
        QTest::newRow("24-bit mono, big-endian") << ToneFormat{24, false, 1, 22050, true};
    }

    void everyFormatPlaysAtItsPitchAndLength() {
        QFETCH(ToneFormat, format);
        constexpr int Hz = 600;
        constexpr int PeriodMs = 300;
        const QString file = dir.filePath(QStringLiteral("format.wav"));
        QVERIFY(WriteToneFile(file, format, Hz, PeriodMs / 2, PeriodMs / 2));
        PulseSoundPlayer player(tone);
        player.PlayLooped(file);
        QTRY_VERIFY(player.IsPlaying());
        QCOMPARE(player.Source(), file);
        const Heard heard = Hear(monitor->Next(SkipMs, 4 * PeriodMs));
        QVERIFY2(qAbs(heard.hz - Hz) < Hz * 0.03, qPrintable(QString::number(heard.hz)));
        QVERIFY2(heard.onsetsMs.size() >= 3, qPrintable(QString::number(heard.onsetsMs.size())));
        for (qsizetype i = 1; i < heard.onsetsMs.size(); ++i) {
            const int period = heard.onsetsMs[i] - heard.onsetsMs[i - 1];
            QVERIFY2(qAbs(period - PeriodMs) <= 2 * BlockMs, qPrintable(QString::number(period)));
        }
    }

    // Played again and again after a stop, it is heard every time and silent in between.
    void stopsWhenStoppedAndPlaysAgain() {
        PulseSoundPlayer player(tone);
        for (int round = 0; round < 5; ++round) {
            player.PlayLooped(tone);
            QTRY_VERIFY(player.IsPlaying());
            const double heard = Listen();
            player.Stop();
            QVERIFY(!player.IsPlaying());
            const double after = Listen();
            QVERIFY2(heard > Audible && after < Audible,
                     qPrintable(QStringLiteral("round %1: %2 playing, %3 stopped")
                                    .arg(round)
                                    .arg(heard)
                                    .arg(after)));
        }
        QTRY_VERIFY(PulseSink::OwnStreams().isEmpty());
    }

    // Prepared, the stream is there but corked and silent; played, it is the same stream.
    void preparedStreamIsSilentUntilPlayed() {
        PulseSoundPlayer player(tone);
        for (int round = 0; round < 2; ++round) {
            player.Prepare(tone);
            QList<QMap<QString, QString>> streams;
            QTRY_VERIFY((streams = PulseSink::OwnStreams()).size() == 1);
            QCOMPARE(streams[0].value(QStringLiteral("Corked")), QStringLiteral("yes"));
            QVERIFY(!player.IsPlaying());
            QVERIFY(Listen() < Audible);
            player.PlayLooped(tone);
            QTRY_VERIFY(player.IsPlaying());
            QVERIFY(Listen() > Audible);
            QCOMPARE(PulseSink::OwnStreams().size(), 1);
            player.Stop();
            QTRY_VERIFY(PulseSink::OwnStreams().isEmpty());
        }
    }

    // A file prepared and then another played: the other is heard.
    void playingAnotherFileReplacesThePrepared() {
        const QString other = dir.filePath(QStringLiteral("other.wav"));
        QVERIFY(WriteToneFile(other, ToneFormat{}, 880, 150, 150));
        PulseSoundPlayer player(tone);
        player.Prepare(tone);
        player.PlayLooped(other);
        QTRY_VERIFY(player.IsPlaying());
        QCOMPARE(player.Source(), other);
        QVERIFY(qAbs(Hear(monitor->Next(SkipMs, 900)).hz - 880) < 880 * 0.03);
        QTRY_COMPARE(PulseSink::OwnStreams().size(), 1);
    }

    // Every order of ending: while the connection is made, while the stream is made, while it
    // plays, stopped while connecting; nothing is left on the server.
    void goesAwayAtAnyMoment() {
        for (int round = 0; round < 20; ++round) {
            {
                PulseSoundPlayer player(tone);
                player.PlayLooped(tone);
            }
            {
                PulseSoundPlayer player(tone);
                player.Prepare(tone);
                QTest::qWait(round % 5);
            }
            {
                PulseSoundPlayer player(tone);
                player.PlayLooped(tone);
                player.Stop();
                player.PlayLooped(tone);
                QTest::qWait(round % 7);
            }
        }
        PulseSoundPlayer player(tone);
        player.PlayLooped(tone);
        QTRY_VERIFY(player.IsPlaying());
        QTRY_COMPARE(PulseSink::OwnStreams().size(), 1);
    }

    // The server ends while the sound plays: the player says so, survives and plays nothing.
    void serverGoneWhilePlaying() {
        OwnServer server;
        const QByteArray session = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", server.Address());
        if (!server.Answers()) {
            qputenv("PULSE_SERVER", session);
            QSKIP("a sound server of the test's own did not start");
        }
        PulseSoundPlayer player(tone);
        QVERIFY(player.HasOutput());
        player.PlayLooped(tone);
        QTRY_VERIFY(player.IsPlaying());
        server.End();
        QTRY_VERIFY(!player.IsPlaying());
        player.Stop();
        player.PlayLooped(tone);
        QVERIFY(!player.HasOutput());
        QVERIFY(!player.IsPlaying());
        qputenv("PULSE_SERVER", session);
    }
};

QTEST_GUILESS_MAIN(SoundStreamTest)
#include "SoundStreamTest.moc"
