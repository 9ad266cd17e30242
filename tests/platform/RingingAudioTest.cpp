// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSink.h"
#include "SinkMonitor.h"
#include "ToneFile.h"
#include "model/SoundFolder.h"
#include "platform/PulseSoundPlayer.h"
#include "platform/PulseWaveVolume.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// Puts the same 16-bit level into the low and the high half, one half per channel. Multiplying by
// 65537 (0x10001) does this: 13107 is 0x3333 and becomes 0x33333333. The widening to quint32 comes
// first so that the product stays unsigned, and 65535 gives 0xFFFFFFFF, which just fits.
constexpr quint32 Both(quint16 level) {
    return quint32(level) * 65537u;
}

constexpr double Audible = 0.01; // RMS; the tones are written at half of full scale
constexpr int SkipMs = 200;      // what the monitor still held from before a change
constexpr int ListenMs = 300;

} // namespace

// Real sound through the sound server into the session's null sink, heard on its monitor.
class RingingAudioTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tone;
    QString fallback;

    std::unique_ptr<SinkMonitor> monitor;

    // Skips what was captured before the latest change and measures only the part after it, so a
    // call may follow SetVolume or Stop directly.
    double Listen() { return SinkMonitor::Rms(monitor->Next(SkipMs, ListenMs)); }

private slots:
    void initTestCase() {
        // A skip here skips every test in the class, and the monitor is then never made.
        if (!PulseSink::ServerAnswers())
            QSKIP("no sound server reachable (pactl info fails); run the tests through "
                  "scripts/session.sh, which starts PulseAudio with a null sink");
        tone = dir.filePath(QStringLiteral("tone.wav"));
        fallback = dir.filePath(QStringLiteral("Alarm1.wav"));
        QVERIFY(WriteToneFile(tone, 440));
        QVERIFY(WriteToneFile(fallback, 660));
        monitor = std::make_unique<SinkMonitor>();
    }

    void cleanupTestCase() { monitor.reset(); }

    // Runs before each test, so the volume and mute that one test leaves on the shared sink don't
    // reach the next.
    void init() {
        QVERIFY(PulseSink::SetVolumePercent(100));
        QVERIFY(PulseSink::SetMuted(false));
    }

    void sinkVolumeFollowsAndMuteComesBack() {
        // Set before the player and the volume exist, so that this is the state they find and the
        // one that has to be back after the block.
        QVERIFY(PulseSink::SetVolumePercent(20));
        QVERIFY(PulseSink::SetMuted(true));
        {
            PulseSoundPlayer player(fallback);
            PulseWaveVolume volume(player);
            QVERIFY(volume.UsesSoundServer());
            const quint32 saved = volume.Volume();
            // 20 % of 65535 is exactly 13107, in both channels.
            QCOMPARE(saved, Both(13107));

            // The levels are chosen to round to whole percents: 655 of 65535 is 0.9995 %, shown as
            // 1, and 32767 is just under 50 %. The level read back must still be the exact one
            // that was set, not one derived from the rounded percent.
            for (const auto& [level, percent] :
                 {std::pair{0, 0}, {655, 1}, {13107, 20}, {32767, 50}, {65535, 100}}) {
                volume.SetVolume(Both(quint16(level)));
                QCOMPARE(PulseSink::VolumePercent(), percent);
                QCOMPARE(volume.Volume(), Both(quint16(level)));
            }
            // The sink was muted before the block, so setting a level through the volume must also
            // have made it audible.
            QCOMPARE(PulseSink::Muted(), false);

            player.PlayLooped(tone);
            QTRY_VERIFY(player.IsPlaying());
            // The loop ended at 65535, so this first measurement is taken at full volume.
            const double loud = Listen();
            volume.SetVolume(Both(32767));
            const double quieter = Listen();
            QVERIFY2(loud > Audible, qPrintable(QString::number(loud)));
            // The server's volume scale is cubic, so half the level leaves about an eighth of the
            // amplitude, well below half. The lower bound keeps plain silence from passing as
            // quieter.
            QVERIFY2(quieter > Audible && quieter < loud / 2,
                     qPrintable(QStringLiteral("%1 at 50 %, %2 at 100 %").arg(quieter).arg(loud)));

            // The 20 % is put back by this call; the mute is not touched here and has to return
            // when the block ends.
            volume.SetVolume(saved);
            QCOMPARE(PulseSink::VolumePercent(), 20);
            player.Stop();
            QVERIFY(Listen() < Audible);
        }
        // Both objects are gone now. The volume was declared last and so was destroyed first,
        // while the player it refers to still existed.
        QCOMPARE(PulseSink::Muted(), true);
        QCOMPARE(PulseSink::VolumePercent(), 20);
    }

    // Mixers name it and role policies apply to it.
    void streamAnnouncesItselfAsAnAlarm() {
        PulseSoundPlayer player(fallback);
        QVERIFY(player.HasOutput());
        player.PlayLooped(tone);
        QTRY_VERIFY(player.IsPlaying());
        QList<QMap<QString, QString>> streams;
        // The assignment sits inside the retried condition, so the list that finally had one entry
        // is the one kept, and streams[0] below is valid.
        QTRY_VERIFY((streams = PulseSink::OwnStreams()).size() == 1);
        QCOMPARE(streams[0].value(QStringLiteral("media.role")), QStringLiteral("alarm"));
        QCOMPARE(streams[0].value(QStringLiteral("application.name")), QStringLiteral("Tindrel"));
        QCOMPARE(streams[0].value(QStringLiteral("application.icon_name")),
                 QStringLiteral("tindrel"));
        player.Stop();
        // Stopping has to remove the stream from the server, which may take a moment, hence the
        // retry.
        QTRY_VERIFY(PulseSink::OwnStreams().isEmpty());
    }

    // Prepared: loaded before it is played, so that its error came while nothing was wanted.
    void unplayableFileFallsBack_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("prepared");
        QTest::newRow("missing") << QStringLiteral("missing.wav") << false;
        QTest::newRow("not a wave file") << QStringLiteral("text.wav") << false;
        QTest::newRow("no file name") << QString() << false;
        QTest::newRow("missing, prepared") << QStringLiteral("missing.wav") << true;
        QTest::newRow("not a wave file, prepared") << QStringLiteral("text.wav") << true;
    }

    void unplayableFileFallsBack() {
        QFETCH(QString, name);
        QFETCH(bool, prepared);
        QFile text(dir.filePath(QStringLiteral("text.wav")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("this is not a sound\n");
        text.close();

        PulseSoundPlayer player(fallback);
        // The empty name is passed on as it is, because filePath would turn it into the path of
        // the folder itself.
        const QString file = name.isEmpty() ? name : dir.filePath(name);
        if (prepared) {
            player.Prepare(file);
            // Gives loading time to fail before anything is asked to play, so that PlayLooped
            // meets a file already known to be bad.
            QTest::qWait(ListenMs);
            // The failure alone must not start the fallback; only a request to play may.
            QVERIFY(!player.IsPlaying());
        }
        player.PlayLooped(file);
        // The switch to the fallback may come later than the call, so the source is polled.
        // Listening afterwards shows that the fallback really sounds and isn't merely named.
        QTRY_COMPARE(player.Source(), fallback);
        QTRY_VERIFY(player.IsPlaying());
        QVERIFY(Listen() > Audible);
    }

    // The file keeps the handheld's path as the user's file has it; the sound is ours.
    void handheldSystemPathPlaysFromTheSoundsFolder() {
        SoundFolder::Set(dir.path() + QLatin1Char('/'));
        PulseSoundPlayer player(fallback);
        // Only the file name survives: the backslash path is looked up in the folder set above and
        // ends at tone.wav there.
        player.PlayLooped(QStringLiteral("\\WINDOWS\\tone.wav"));
        QTRY_COMPARE(player.Source(), tone);
        QTRY_VERIFY(player.IsPlaying());
        player.Stop();
    }

    void ownLevelStandsInWithoutAServer() {
        PulseSoundPlayer player(fallback);
        player.PlayLooped(tone);
        QTRY_VERIFY(player.IsPlaying());
        const double full = Listen();

        const QByteArray server = qgetenv("PULSE_SERVER");
        // Changed only while the volume is constructed. The player is already playing on the real
        // server, and the PulseSink calls below need that server too, so the address is put back
        // at once.
        qputenv("PULSE_SERVER", "unix:/nonexistent/tindrel/native");
        PulseWaveVolume volume(player);
        qputenv("PULSE_SERVER", server);
        QVERIFY(!volume.UsesSoundServer());
        QCOMPARE(volume.Volume(), Both(65535));

        volume.SetVolume(Both(16384));
        QVERIFY(qAbs(player.Level() - 16384 / 65535.0) < 1e-4);
        QCOMPARE(volume.Volume(), Both(16384));
        // The sink is still at 100 %, so the drop heard next can only come from the player's own
        // level.
        QCOMPARE(PulseSink::VolumePercent(), 100);
        const double quarter = Listen();
        QVERIFY2(quarter > Audible && quarter < full / 2,
                 qPrintable(QStringLiteral("%1 at a quarter, %2 in full").arg(quarter).arg(full)));
    }
};

QTEST_GUILESS_MAIN(RingingAudioTest)
#include "RingingAudioTest.moc"
