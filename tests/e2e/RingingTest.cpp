// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "ProgramHome.h"
#include "PulseSink.h"
#include "SinkRecording.h"
#include "ToolOutput.h"
#include "WaitUntil.h"
#include "XdoTool.h"
#include "model/SystemClock.h"

#include <QSet>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int BlockMs = 100;
constexpr int TailMs = 500;      // recorded after the reminder ended
constexpr double Silence = 1e-6; // the null sink's monitor holds exact zeros when nothing plays
constexpr int PollMs = 20;
constexpr double ToneRms = 0.5 / M_SQRT2; // the tones are written at half of full scale

// procFrom 10 to procTo 100 over countSecUp 4 s: the levels 6553, 21298, 36043, 50788, 65533 and
// 65535, as the sink shows them.
const QList<int> RampPercents{10, 32, 55, 77, 100};
constexpr int RampMs = 4000;

Settings RampSettings() {
    Settings settings;
    settings.countSec = 30;
    settings.countSecUp = 4;
    settings.procFrom = 10;
    settings.procTo = 100;
    return settings;
}

// The sink's volume scales the samples by the cube of its fraction.
double HeardAt(int percent) {
    return ToneRms * std::pow(percent / 100.0, 3);
}

// The ramp level whose sound is nearest to a block's, by ratio, in percent.
int NearestPercent(double level) {
    int nearest = RampPercents.first();
    for (int percent : RampPercents) {
        if (std::abs(std::log(level / HeardAt(percent))) <
            std::abs(std::log(level / HeardAt(nearest))))
            nearest = percent;
    }
    return nearest;
}

Alarm OnceAlarm(const QString& file, const DateTime& at) {
    Alarm alarm;
    alarm.state = Once;
    alarm.name = QStringLiteral("Утро");
    alarm.text = QStringLiteral("Пора вставать");
    alarm.time = at;
    alarm.file = file;
    return alarm;
}

DateTime SecondsAhead(int seconds) {
    return SystemClock::Instance().Now().AddSpan(0, 0, 0, seconds);
}

// The sink's volume as it changes, leading values that are not yet the ramp's left out, until it
// reaches full or the time is up.
QList<int> SinkPercentsUntilFull(int before) {
    QList<int> seen;
    WaitUntil(
        [&] {
            const int percent = PulseSink::VolumePercent().value_or(-1);
            if ((!seen.isEmpty() || percent != before) &&
                (seen.isEmpty() || seen.last() != percent))
                seen << percent;
            return !seen.isEmpty() && seen.last() == 100;
        },
        WaitMs, nullptr, PollMs);
    return seen;
}

QString Describe(const QList<int>& values) {
    QStringList texts;
    for (int value : values)
        texts << QString::number(value);
    return texts.join(' ');
}
} // namespace

// An alarm rings through the real scheduler daemon and the real program, into the session's
// sound server, on its X display, with a fixture LED: the sound, the volume ramp, the sink's
// volume and mute put back, and the snooze chosen in the dialog registered with the store.
class RingingTest : public QObject {
    Q_OBJECT

    std::optional<int> sinkPercent;
    std::optional<bool> sinkMuted;

    // The ramp's levels one after the other to full, from its start or, when the first look came
    // late, the next one.
    static void CheckRamp(const QList<int>& seen) {
        const QByteArray text = Describe(seen).toUtf8();
        QVERIFY2(seen.size() >= 3 && seen.first() <= 32 && seen.last() == 100, text);
        for (int i = 0; i < seen.size(); ++i) {
            QVERIFY2(RampPercents.contains(seen[i]), text);
            QVERIFY2(i == 0 || seen[i - 1] < seen[i], text);
        }
    }

    // Sound from the ring's start to the dialog's end, from the start level up through the ramp's
    // levels to full in about countSecUp seconds, then silence.
    static void CheckHeard(const QList<double>& levels) {
        const qsizetype onset = std::find_if(levels.begin(), levels.end(),
                                             [](double level) { return level > Silence; }) -
                                levels.begin();
        QVERIFY2(onset < levels.size(), "no sound reached the sink");
        qsizetype end = levels.size();
        while (levels[end - 1] <= Silence)
            --end;
        QVERIFY2(levels.size() - end >= TailMs / BlockMs - 1, "the sound went on after the dialog");
        QList<int> heard; // the blocks in full, without the first and the last
        for (qsizetype i = onset + 1; i < end - 1; ++i)
            heard << NearestPercent(levels[i]);
        // A block in which the level changed holds a mix of two; the others hold one exactly.
        for (qsizetype k = 1; k + 1 < heard.size(); ++k) {
            if (heard[k - 1] != heard[k] || heard[k + 1] != heard[k])
                continue;
            const double ratio = levels[onset + 1 + k] / HeardAt(heard[k]);
            QVERIFY2(ratio > 0.9 && ratio < 1.1,
                     qPrintable(QStringLiteral("level %1 at %2 ms after the start is no ramp level")
                                    .arg(levels[onset + 1 + k])
                                    .arg((k + 1) * BlockMs)));
        }
        const QByteArray text = Describe(heard).toUtf8();
        QVERIFY2(!heard.isEmpty() && heard.first() == RampPercents.first() &&
                     std::is_sorted(heard.begin(), heard.end()),
                 text);
        const qsizetype full = heard.indexOf(100);
        QVERIFY2(full >= 0 && QSet<int>(heard.begin(), heard.end()).size() >= 3, text);
        QVERIFY2(full * BlockMs > RampMs / 2 && full * BlockMs < RampMs + 3000, text);
    }

    // Its reminder ended unanswered: the scheduler rings the occurrence again, and once that is
    // dismissed nothing of it is left.
    static void RingsAgainUntilDismissed(ProgramHome& home, quint32 handle) {
        QTRY_VERIFY_WITH_TIMEOUT(home.StartedPids(handle).size() >= 2, WaitMs);
        const qint64 again = home.StartedPids(handle).at(1);
        const QString dialog = XdoTool::WaitForWindow(again, ProgramHome::ReminderTitle, WaitMs);
        QVERIFY2(!dialog.isEmpty(), qPrintable(home.Logs()));
        QVERIFY(ProgramHome::Dismiss(again, dialog));
        QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(again, home.Tindrel()), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(home.Store().Names().Value().size(), size_t(0), WaitMs);
    }

    static int DisplayedNotifications() {
        const QByteArray count = ToolOutput(QStringLiteral("dunstctl"),
                                            {QStringLiteral("count"), QStringLiteral("displayed")})
                                     .value_or("-1");
        return count.trimmed().toInt();
    }

private slots:
    void initTestCase() {
        if (!PulseSink::ServerAnswers())
            QSKIP("no sound server reachable (pactl info fails); run the tests through "
                  "scripts/session.sh, which starts PulseAudio with a null sink");
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        sinkPercent = PulseSink::VolumePercent();
        sinkMuted = PulseSink::Muted();
    }

    void cleanupTestCase() {
        if (sinkPercent)
            PulseSink::SetVolumePercent(*sinkPercent);
        if (sinkMuted)
            PulseSink::SetMuted(*sinkMuted);
    }

    void ringsLouderThenPutsEverythingBack_data() {
        QTest::addColumn<bool>("ownSound");
        QTest::addColumn<bool>("terminated");
        QTest::newRow("the alarm's sound") << true << false;
        QTest::newRow("a missing sound file: the default sound") << false << false;
        // Told to end with its dialog up, it takes down what it put up, its notification too.
        QTest::newRow("ended by SIGTERM") << true << true;
    }

    void ringsLouderThenPutsEverythingBack() {
        QFETCH(bool, ownSound);
        QFETCH(bool, terminated);
        ProgramHome home(RampSettings());
        QVERIFY2(home.StartRinging(), qPrintable(home.Logs()));
        QVERIFY(PulseSink::SetVolumePercent(20));
        QVERIFY(PulseSink::SetMuted(true));
        SinkRecording recording(home.Path(QStringLiteral("sink.raw")));
        QVERIFY(recording.WaitForMore(BlockMs, WaitMs));

        const DateTime start = SecondsAhead(2);
        const quint32 handle =
            home.Ring(OnceAlarm(ownSound ? home.ToneFile() : home.MissingFile(), start), start);
        QVERIFY(handle != 0);
        const QString dialog = home.WaitForReminder(handle);
        QVERIFY2(!dialog.isEmpty(), qPrintable(home.Logs()));
        QCOMPARE(home.LedTrigger(), QStringLiteral("timer"));
        QCOMPARE(home.SavedAlarm().value_or(Alarm()).state, quint8(Off));
        const QList<int> seen = SinkPercentsUntilFull(20);
        QCOMPARE(PulseSink::Muted(), false);
        QVERIFY(recording.WaitForMore(TailMs, WaitMs)); // full volume heard for a while

        // Other tests' notifications may stand on the session's one server: ours is the one more.
        const int shown = DisplayedNotifications();
        if (terminated)
            QCOMPARE(::kill(pid_t(home.StartedPids(handle).first()), SIGTERM), 0);
        else
            QVERIFY(XdoTool::Type(dialog, {QStringLiteral("Return")}));
        QVERIFY2(home.Daemon().WaitForExit(handle), qPrintable(home.Logs()));
        QVERIFY(recording.WaitForMore(TailMs, WaitMs));
        recording.Stop();
        QCOMPARE(PulseSink::VolumePercent(), 20);
        QCOMPARE(PulseSink::Muted(), true);
        QCOMPARE(home.LedTrigger(), QStringLiteral("none"));
        QCOMPARE(home.SavedAlarm().value_or(Alarm()).state, quint8(Off));
        if (shown > 0)
            QTRY_VERIFY_WITH_TIMEOUT(DisplayedNotifications() < shown, WaitMs);
        if (terminated)
            RingsAgainUntilDismissed(home, handle);
        QCOMPARE(home.Store().Names().Value().size(), size_t(0));
        CheckRamp(seen);
        CheckHeard(recording.BlockLevels(BlockMs));
    }

    void snoozeRegistersTheMovedTime_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("minutes");
        QTest::newRow("1 мин, as the dialog opens") << 0 << 0 << 1;
        QTest::newRow("10 мин") << 2 << 0 << 10;
        QTest::newRow("1 день") << 5 << 1 << 0;
    }

    // Snoozed while it rings, a Once alarm stays Once at its time plus the span, registered for
    // that moment with its handle as the argument.
    void snoozeRegistersTheMovedTime() {
        QFETCH(int, index);
        QFETCH(int, days);
        QFETCH(int, minutes);
        ProgramHome home{Settings()};
        QVERIFY2(home.StartRinging(), qPrintable(home.Logs()));
        const DateTime start = SecondsAhead(2);
        const quint32 handle = home.Ring(OnceAlarm(home.ToneFile(), start), start);
        QVERIFY(handle != 0);
        const QString dialog = home.WaitForReminder(handle);
        QVERIFY2(!dialog.isEmpty(), qPrintable(home.Logs()));

        // A reminder takes keys only after its first moments, lest typing meant for another
        // window end it.
        QTest::qWait(2000);
        // From OK, the first control, to the list; down to the span; back to "Отложить".
        QStringList keys{QStringLiteral("Tab"), QStringLiteral("Tab")};
        for (int i = 0; i < index; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("shift+Tab") << QStringLiteral("space");
        QVERIFY(XdoTool::Type(dialog, keys));
        QVERIFY2(home.Daemon().WaitForExit(handle), qPrintable(home.Logs()));

        const DateTime moment = start.AddSpan(days, 0, minutes, 0);
        const std::optional<Alarm> alarm = home.SavedAlarm();
        QVERIFY(alarm);
        QCOMPARE(alarm->state, quint8(Once));
        QCOMPARE(alarm->time.Time(), moment.Time());
        const auto read = home.Store().Read(alarm->handle);
        QVERIFY2(read.Ok() && read.Value(), read.Message().c_str());
        const RegistrationTrigger& trigger = read.Value()->trigger;
        QCOMPARE(FromWallTime(trigger.start), moment);
        QCOMPARE(QString::fromStdString(trigger.arguments), QString::number(alarm->handle));
        QCOMPARE(QString::fromStdString(trigger.application), home.Tindrel());
        QCOMPARE(home.Store().Names().Value().size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(RingingTest)
#include "RingingTest.moc"
