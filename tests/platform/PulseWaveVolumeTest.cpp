// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PulseWaveVolume.h"

#include "platform/SoundLevel.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

namespace {
class HeldLevel : public SoundLevel {
public:
    double Level() const override { return level; }
    void SetLevel(double value) override { level = value; }

    double level = 1.0;
};

// Points the sound server's clients at a path for the guard's lifetime.
class ServerGuard {
public:
    explicit ServerGuard(const QString& path) : previous(qgetenv("PULSE_SERVER")) {
        qputenv("PULSE_SERVER", "unix:" + path.toLocal8Bit());
    }
    ~ServerGuard() { qputenv("PULSE_SERVER", previous); }

private:
    QByteArray previous;
};
} // namespace

// The program's own level standing in where the sound server is not there or does not answer.
class PulseWaveVolumeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    static void CheckOwnLevelStandsIn(PulseWaveVolume& volume, HeldLevel& own) {
        QVERIFY(!volume.UsesSoundServer());
        QCOMPARE(volume.Volume(), 0xFFFFFFFFu);
        volume.SetVolume(0x40004000u);
        QCOMPARE(own.level, 0x4000 / 65535.0);
        QCOMPARE(volume.Volume(), 0x40004000u);
        volume.SetVolume(0x00002000u); // the louder channel wins
        QCOMPARE(own.level, 0x2000 / 65535.0);
    }

private slots:
    void noServer() {
        ServerGuard server(dir.filePath(QStringLiteral("none")));
        HeldLevel own;
        PulseWaveVolume volume(own, 300);
        CheckOwnLevelStandsIn(volume, own);
    }

    // It takes the connection and never says a word.
    void serverThatNeverAnswers() {
        QLocalServer silent;
        QVERIFY(silent.listen(dir.filePath(QStringLiteral("silent"))));
        ServerGuard server(silent.fullServerName());
        HeldLevel own;
        PulseWaveVolume volume(own, 300);
        CheckOwnLevelStandsIn(volume, own);
    }
};

QTEST_GUILESS_MAIN(PulseWaveVolumeTest)
#include "PulseWaveVolumeTest.moc"
