// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramHome.h"
#include "ToolOutput.h"
#include "XdoTool.h"
#include "model/SystemClock.h"
#include "registrations/FileFaults.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTest>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
// Longer than the daemon waits before it starts again a ring whose reminder ended unanswered.
constexpr int RestartMs = 8000;

bool NotificationServerAnswers() {
    return ToolOutput(QStringLiteral("dunstctl"),
                      {QStringLiteral("count"), QStringLiteral("displayed")})
        .has_value();
}
// Neither a registration nor a ring record is left of the alarm.
bool StoreEmpty(ProgramHome& home, quint32 handle) {
    const auto ring = home.Store().ReadRing(handle);
    const auto names = home.Store().Names();
    return ring.Ok() && !ring.Value() && names.Ok() && names.Value().empty();
}
} // namespace

// One failed file call in the reminder at each step of its ring, with the real daemon, program
// and main window: the occurrence rings once, and not again once its dismissal was saved; what
// the fault left, the daemon or the main window completes, and nothing is left in the store.
class FailedCallRingsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void failedCallAtEachStep_data() {
        QTest::addColumn<QString>("fault"); // <kind>:<N>:<file name>, in the first reminder
        // The ring record is written by the claim, then with the notification's number, then
        // answered.
        QTest::newRow("the claim") << "rename:1:*.ring";
        QTest::newRow("the Off saved") << "rename:1:alarms.xml";
        QTest::newRow("answered") << "rename:4:*.ring";
        QTest::newRow("the choice saved") << "rename:2:alarms.xml";
        QTest::newRow("done") << "unlink:1:*.ring";
    }

    void failedCallAtEachStep() {
        QFETCH(QString, fault);
        if (fault.contains(QLatin1String("*.ring")) && !NotificationServerAnswers())
            QSKIP("no notification server answers dunstctl, and the ring record's writes count "
                  "its notification's; run the tests through scripts/session.sh");
        ProgramHome home;
        const QString armed = home.Path(QStringLiteral("fault"));
        home.SetVariable(QString::fromLatin1(FileFaults::Variable),
                         QStringLiteral("tindrel:%1:%2").arg(fault, armed));
        QVERIFY2(home.StartRinging(), qPrintable(home.Logs()));
        // Made once the main window runs: only the first reminder finds it, and fails.
        QFile armedFile(armed);
        QVERIFY(armedFile.open(QIODevice::WriteOnly));
        armedFile.close();

        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, 2);
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("Утро");
        alarm.time = due;
        alarm.file = home.ToneFile();
        const quint32 handle = home.Ring(alarm, due);
        QVERIFY(handle != 0);
        const QString dialog = home.WaitForReminder(handle);
        QVERIFY2(!dialog.isEmpty(), qPrintable(home.Logs()));
        const qint64 first = home.StartedPids(handle).first();
        QVERIFY(ProgramHome::Dismiss(first, dialog));
        QTRY_VERIFY2_WITH_TIMEOUT(!ProgramHome::Runs(first, home.Tindrel()),
                                  qPrintable(home.Logs()), WaitMs);
        QVERIFY2(home.Logs().contains(QLatin1String("test fault: call")), qPrintable(home.Logs()));

        // Never again, also when the daemon starts what the fault left once more, and the main
        // window applies a choice kept in the ring record: no reminder window until the store is
        // empty, nor for the daemon's restart time after.
        const QDeadlineTimer limit(WaitMs);
        QDeadlineTimer quiet(RestartMs);
        while (!(StoreEmpty(home, handle) && quiet.hasExpired())) {
            QVERIFY2(!limit.hasExpired(), qPrintable(home.Logs()));
            QVERIFY2(home.ReminderWindows().isEmpty(), qPrintable(home.Logs()));
            if (!StoreEmpty(home, handle))
                quiet.setRemainingTime(RestartMs);
            QTest::qWait(200);
        }
        const std::optional<Alarm> saved = home.SavedAlarm();
        QVERIFY(saved);
        QCOMPARE(saved->state, quint8(Off));
    }
};

QTEST_GUILESS_MAIN(FailedCallRingsTest)
#include "FailedCallRingsTest.moc"
