// SPDX-License-Identifier: GPL-3.0-or-later
#include "PulseSink.h"
#include "SinkRecording.h"
#include "ToneFile.h"
#include "platform/PulseSoundPlayer.h"
#include "platform/PulseWaveVolume.h"
#include "platform/SessionBusDisplayPower.h"
#include "platform/SysfsNotificationLed.h"
#include "ui/CReminderDlg.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Levels are taken per block of this length, so a measured duration is a multiple of 20 ms.
constexpr int BlockMs = 20;
constexpr double Silence = 1e-6; // the null sink's monitor holds exact zeros when nothing plays
constexpr int OpenMs = 3500;     // the dialog stays open this long, past every sound's end
} // namespace

// The reminder's sound on the real stream into the session's null sink: it loops for countSec
// seconds and then stops, while the dialog stays open.
class ReminderDlgSoundTest : public QObject {
    Q_OBJECT

private slots:
    // A skip here skips every test of the class, so a machine without a sound server reports no
    // failure.
    void initTestCase() {
        if (!PulseSink::ServerAnswers())
            QSKIP("no sound server reachable (pactl info fails); run the tests through "
                  "scripts/session.sh, which starts PulseAudio with a null sink");
    }

    void soundLastsCountSec_data() {
        QTest::addColumn<int>("countSec");
        QTest::newRow("1 s") << 1;
        QTest::newRow("2 s") << 2;
    }

    void soundLastsCountSec() {
        QFETCH(int, countSec);
        QTemporaryDir dir;
        const QString tone = dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(WriteToneFile(tone, 440, 300));
        PulseSoundPlayer player(tone);
        PulseWaveVolume volume(player);
        SysfsNotificationLed led(dir.path());
        SessionBusDisplayPower display;
        Settings settings;
        settings.countSec = quint16(countSec);
        // Equal ends leave no quiet start, which the steadiness check below would take for a
        // pause.
        settings.procFrom = 100;
        settings.procTo = 100;
        CReminderDlg dlg(settings, player, volume, led, display);
        dlg.file = tone;
        SinkRecording recording(dir.filePath(QStringLiteral("sink.raw")));
        // Recording has to be under way before the dialog opens, or the onset would be missed.
        QVERIFY(recording.WaitForMore(BlockMs, 10000));
        // Set before exec(), which blocks until the dialog is done.
        QTimer::singleShot(OpenMs, &dlg, [&dlg] { dlg.done(OkResult); });
        dlg.exec();
        QVERIFY(recording.WaitForMore(200, 10000));
        recording.Stop();

        const QList<double> levels = recording.BlockLevels(BlockMs);
        // The index of the first block with sound, or levels.size() when there is none. The check
        // that follows also guards the backward search, which needs one loud block to stop at.
        const qsizetype onset =
            std::find_if(levels.begin(), levels.end(), [](double l) { return l > Silence; }) -
            levels.begin();
        QVERIFY2(onset < levels.size(), "no sound reached the sink");
        qsizetype end = levels.size();
        while (levels[end - 1] <= Silence)
            --end;
        // With onset 30 and end 80, 50 blocks give 1000 ms; for countSec 1 anything from 850 to
        // 1150 passes.
        const int heardMs = int(end - onset) * BlockMs;
        QVERIFY2(qAbs(heardMs - countSec * 1000) <= 150, qPrintable(QString::number(heardMs)));
        // The first and last blocks are left out, since sound may fill them only in part.
        const bool steady = std::all_of(levels.begin() + onset + 1, levels.begin() + end - 1,
                                        [](double l) { return l > 0.1; });
        QVERIFY2(steady, "the loop paused while it played");
    }
};

QTEST_MAIN(ReminderDlgSoundTest)
#include "ReminderDlgSoundTest.moc"
