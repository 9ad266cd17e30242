// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "ProgramHome.h"
#include "ToolOutput.h"
#include "WaitUntil.h"
#include "XdoTool.h"
#include "model/SystemClock.h"
#include "platform/StepHold.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
// Longer than the daemon waits before it starts again a ring whose reminder ended unanswered.
constexpr int RestartMs = 8000;

int DisplayedNotifications() {
    return ToolOutput(QStringLiteral("dunstctl"),
                      {QStringLiteral("count"), QStringLiteral("displayed")})
        .value_or("-1")
        .trimmed()
        .toInt();
}

std::uint32_t KeptNotification(RegistrationStore& store, quint32 handle) {
    const auto ring = store.ReadRing(handle);
    return ring.Ok() && ring.Value() ? ring.Value()->notification : 0;
}
} // namespace

// A reminder killed (SIGKILL, as a crash or the out-of-memory killer ends it) at each step of its
// ring, held there by the test: the real daemon rings the occurrence again unless the user's
// choice was saved, and nothing of the ring is left once it is dismissed: no ring record, no
// registration parked or stray, no notification on screen.
class KilledReminderStepsTest : public QObject {
    Q_OBJECT

    // The reminder started for the registration, once it has stopped at its step.
    static qint64 HeldReminder(const ProgramHome& home, quint32 handle) {
        qint64 pid = 0;
        const bool held = WaitUntil(
            [&] {
                const QList<qint64> pids = home.StartedPids(handle);
                pid = pids.isEmpty() ? 0 : pids.first();
                return ProgramHome::StateOf(pid) == "T";
            },
            WaitMs);
        return held ? pid : 0;
    }

    // What is left once the occurrence was dismissed: a Once alarm off with nothing in the store,
    // an Always one registered for tomorrow under its handle.
    static void CheckLeft(ProgramHome& home, quint32 handle, quint8 state, const DateTime& due) {
        const std::optional<Alarm> alarm = home.SavedAlarm();
        QVERIFY(alarm);
        QCOMPARE(alarm->state, state == Once ? quint8(Off) : quint8(Always));
        const auto ring = home.Store().ReadRing(handle);
        QVERIFY2(ring.Ok() && !ring.Value(), qPrintable(home.Logs()));
        const auto names = home.Store().Names();
        QVERIFY2(names.Ok(), names.Message().c_str());
        if (state == Once) {
            QVERIFY2(names.Value().empty(), qPrintable(home.Logs()));
            return;
        }
        QCOMPARE(names.Value().size(), size_t(1));
        QCOMPARE(alarm->handle, handle);
        const auto read = home.Store().Read(handle);
        QVERIFY2(read.Ok() && read.Value(), read.Message().c_str());
        QCOMPARE(FromWallTime(read.Value()->trigger.start), due.AddSpan(1, 0, 0, 0));
        QVERIFY(!read.Value()->started);
    }

    // The home's reminder that shows a window now, by /proc: one started by a main window is in
    // no daemon's log.
    static qint64 ShowingReminder(const ProgramHome& home) {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString& entry : entries) {
            const qint64 pid = entry.toLongLong();
            if (ProgramHome::Runs(pid, home.Tindrel()) &&
                !XdoTool::WaitForWindow(pid, ProgramHome::ReminderTitle, 1).isEmpty())
                return pid;
        }
        return 0;
    }

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void killedAtEachStep_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<quint8>("state");
        for (const char* step : {StepHold::BeforeClaim, StepHold::Claimed, StepHold::DialogUp,
                                 StepHold::ChoiceSaved}) {
            QTest::addRow("%s, Once", step) << QString::fromLatin1(step) << quint8(Once);
            QTest::addRow("%s, Always", step) << QString::fromLatin1(step) << quint8(Always);
        }
    }

    void killedAtEachStep() {
        QFETCH(QString, step);
        QFETCH(quint8, state);
        const bool saved = step == QLatin1String(StepHold::ChoiceSaved);
        const bool dialogUp = step == QLatin1String(StepHold::DialogUp);
        ProgramHome home;
        const QString hold = home.Path(QStringLiteral("hold"));
        QFile holdFile(hold);
        QVERIFY(holdFile.open(QIODevice::WriteOnly));
        holdFile.close();
        home.SetVariable(QString::fromLatin1(StepHold::Variable), step + ':' + hold);
        QVERIFY2(home.StartRinging(), qPrintable(home.Logs()));
        // Other tests' notifications may stand on the session's one server.
        const int shownBefore = DisplayedNotifications();

        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, 2);
        Alarm alarm;
        alarm.state = state;
        alarm.name = QStringLiteral("Утро");
        alarm.time = due;
        alarm.file = home.ToneFile();
        const quint32 handle = home.Ring(alarm, due);
        QVERIFY(handle != 0);
        if (saved) {
            const QString dialog = home.WaitForReminder(handle);
            QVERIFY2(!dialog.isEmpty(), qPrintable(home.Logs()));
            QVERIFY(ProgramHome::Dismiss(home.StartedPids(handle).first(), dialog));
        }
        const qint64 first = HeldReminder(home, handle);
        QVERIFY2(first != 0, qPrintable(home.Logs()));
        const bool shown = !XdoTool::WaitForWindow(first, ProgramHome::ReminderTitle, 1).isEmpty();
        QCOMPARE(shown, dialogUp);
        const std::uint32_t left = KeptNotification(home.Store(), handle);
        if (dialogUp) {
            QVERIFY(left != 0);
            if (shownBefore >= 0)
                QTRY_COMPARE_WITH_TIMEOUT(DisplayedNotifications(), shownBefore + 1, WaitMs);
        }
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        // The next notification unlike the left one, which a server may merge with its duplicate.
        if (dialogUp)
            QVERIFY(home.SetAlarmText(QStringLiteral("Второй звонок")));

        if (!saved) {
            QTRY_VERIFY2_WITH_TIMEOUT(home.StartedPids(handle).size() >= 2, qPrintable(home.Logs()),
                                      WaitMs);
            const qint64 again = home.StartedPids(handle).at(1);
            const QString dialog =
                XdoTool::WaitForWindow(again, ProgramHome::ReminderTitle, WaitMs);
            QVERIFY2(!dialog.isEmpty(), qPrintable(home.Logs()));
            if (dialogUp) {
                // The new reminder's notification in place of the one the killed reminder left.
                QTRY_VERIFY_WITH_TIMEOUT(KeptNotification(home.Store(), handle) != left &&
                                             KeptNotification(home.Store(), handle) != 0,
                                         WaitMs);
                if (shownBefore >= 0)
                    QTRY_VERIFY_WITH_TIMEOUT(DisplayedNotifications() <= shownBefore + 1, WaitMs);
            }
            QVERIFY(ProgramHome::Dismiss(again, dialog));
            QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(again, home.Tindrel()), WaitMs);
        }
        // Never again once the choice was saved.
        QTest::qWait(RestartMs);
        QCOMPARE(home.StartedPids(handle).size(), saved ? 1 : 2);
        QVERIFY(home.ReminderWindows().isEmpty());
        CheckLeft(home, handle, state, due);
        if (shownBefore >= 0)
            QTRY_VERIFY_WITH_TIMEOUT(DisplayedNotifications() <= shownBefore, WaitMs);
    }

    // Killed with its notification up while the daemon cannot start the ring again (stopped): a
    // plain start takes the left notification down and rings the missed ring.
    void leftNotificationGoesAtAPlainStart() {
        ProgramHome home;
        const QString hold = home.Path(QStringLiteral("hold"));
        QFile holdFile(hold);
        QVERIFY(holdFile.open(QIODevice::WriteOnly));
        holdFile.close();
        home.SetVariable(QString::fromLatin1(StepHold::Variable),
                         QLatin1String(StepHold::DialogUp) + ':' + hold);
        QVERIFY(home.Prepare());
        QVERIFY2(home.StartDaemon(), qPrintable(home.Logs()));
        const int shownBefore = DisplayedNotifications();
        if (shownBefore < 0)
            QSKIP("no notification server answers dunstctl; run the tests through "
                  "scripts/session.sh, which starts dunst");
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, 2);
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("Утро");
        alarm.time = due;
        const quint32 handle = home.Ring(alarm, due);
        QVERIFY(handle != 0);
        const qint64 first = HeldReminder(home, handle);
        QVERIFY2(first != 0, qPrintable(home.Logs()));
        QTRY_COMPARE_WITH_TIMEOUT(DisplayedNotifications(), shownBefore + 1, WaitMs);
        const std::uint32_t left = KeptNotification(home.Store(), handle);
        QVERIFY(left != 0);
        QCOMPARE(::kill(pid_t(home.Daemon().Pid()), SIGSTOP), 0);
        QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(first, home.Tindrel()), WaitMs);
        QVERIFY(home.SetAlarmText(QStringLiteral("Второй звонок")));

        QVERIFY2(home.StartProgram(), qPrintable(home.Logs()));
        qint64 again = 0;
        QTRY_VERIFY2_WITH_TIMEOUT((again = ShowingReminder(home)) != 0, qPrintable(home.Logs()),
                                  WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(KeptNotification(home.Store(), handle) != left &&
                                     KeptNotification(home.Store(), handle) != 0,
                                 WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(DisplayedNotifications() <= shownBefore + 1, WaitMs);
        const QString dialog = XdoTool::WaitForWindow(again, ProgramHome::ReminderTitle, WaitMs);
        QVERIFY(ProgramHome::Dismiss(again, dialog));
        QTRY_VERIFY_WITH_TIMEOUT(!home.Store().ReadRing(handle).Value(), WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(DisplayedNotifications() <= shownBefore, WaitMs);
        QCOMPARE(::kill(pid_t(home.Daemon().Pid()), SIGCONT), 0);
    }
};

QTEST_GUILESS_MAIN(KilledReminderStepsTest)
#include "KilledReminderStepsTest.moc"
