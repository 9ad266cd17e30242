// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "ProgramHome.h"
#include "ToolOutput.h"
#include "XdoTool.h"
#include "model/SystemClock.h"
#include "registrations/FileFaults.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QPair>
#include <QTest>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
// Longer than the daemon waits before it starts again a ring whose reminder ended unanswered.
constexpr int RestartMs = 8000;

// Whether the ring record holds the number of the reminder's notification.
bool Noted(ProgramHome& home, quint32 handle) {
    const auto ring = home.Store().ReadRing(handle);
    return ring.Ok() && ring.Value() && ring.Value()->notification != 0;
}

// Why a row fails, for the faults still to be mended.
QString KnownFault(const char* step, quint8 state) {
    if (state != Always)
        return {}; // the Off saved by the first reminder keeps a second from ringing
    if (QLatin1String(step) == QLatin1String("the claim"))
        return QStringLiteral("A claim that fails rings all the same and leaves the start "
                              "unclaimed, which the daemon starts again once the reminder ended: "
                              "two reminders for one occurrence of an Always alarm");
    return {};
}

bool NotificationServerAnswers() {
    return ToolOutput(QStringLiteral("dunstctl"),
                      {QStringLiteral("count"), QStringLiteral("displayed")})
        .has_value();
}
// What the ring leaves once it is done: no ring record, and only an Always alarm's registration
// for its next day, not started.
bool Settled(ProgramHome& home, quint32 handle, quint8 state, const DateTime& due) {
    const auto ring = home.Store().ReadRing(handle);
    const auto names = home.Store().Names();
    if (!ring.Ok() || ring.Value() || !names.Ok())
        return false;
    if (state == Once)
        return names.Value().empty();
    const auto next = home.Store().Read(handle);
    return names.Value().size() == 1 && next.Ok() && next.Value() && !next.Value()->started &&
           FromWallTime(next.Value()->trigger.start) == due.AddSpan(1, 0, 0, 0);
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
        QTest::addColumn<quint8>("state");
        QTest::addColumn<QString>("known"); // why the row fails, for a fault still to be mended
        // The ring record is written by the claim (twice), then with the notification's number,
        // which the user's answer waits for in that row, then answered.
        const QList<QPair<const char*, const char*>> steps{
            {"the alarm file's lock", "lock:1:.alarms.xml.lock"},
            {"the claim", "rename:1:*.ring"},
            {"the Off saved", "rename:1:alarms.xml"},
            {"answered", "rename:4:*.ring"},
            {"the choice saved", "rename:2:alarms.xml"},
            {"done", "unlink:1:*.ring"}};
        for (const auto& [step, fault] : steps)
            for (const quint8 state : {quint8(Once), quint8(Always)})
                QTest::addRow("%s, %s", step, state == Once ? "Once" : "Always")
                    << QString::fromLatin1(fault) << state << KnownFault(step, state);
    }

    void failedCallAtEachStep() {
        QFETCH(QString, fault);
        QFETCH(quint8, state);
        QFETCH(QString, known);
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
        alarm.state = state;
        alarm.name = QStringLiteral("Утро");
        alarm.time = due;
        alarm.file = home.ToneFile();
        const quint32 handle = home.Ring(alarm, due);
        QVERIFY(handle != 0);
        const QString dialog = home.WaitForReminder(handle);
        QVERIFY2(!dialog.isEmpty(), qPrintable(home.Logs()));
        const qint64 first = home.StartedPids(handle).first();
        if (fault.startsWith(QLatin1String("rename:4:")))
            QTRY_VERIFY2_WITH_TIMEOUT(Noted(home, handle), qPrintable(home.Logs()), WaitMs);
        QVERIFY(ProgramHome::Dismiss(first, dialog));
        QTRY_VERIFY2_WITH_TIMEOUT(!ProgramHome::Runs(first, home.Tindrel()),
                                  qPrintable(home.Logs()), WaitMs);
        QVERIFY2(home.Logs().contains(QLatin1String("test fault: call")), qPrintable(home.Logs()));

        // Never again, also when the daemon starts what the fault left once more, and the main
        // window applies a choice kept in the ring record: no reminder window until the ring is
        // done, nor for the daemon's restart time after. One that shows all the same is
        // dismissed, so that the ring ends.
        const QDeadlineTimer limit(WaitMs);
        QDeadlineTimer quiet(RestartMs);
        int again = 0;
        while (!(Settled(home, handle, state, due) && quiet.hasExpired())) {
            if (limit.hasExpired())
                QFAIL(qPrintable(QStringLiteral("the ring was not done; ") + home.Logs()));
            const QStringList windows = home.ReminderWindows();
            for (const qint64 pid : home.StartedPids(handle)) {
                const QString shown =
                    pid == first ? QString()
                                 : XdoTool::WaitForWindow(pid, ProgramHome::ReminderTitle, 1);
                if (!shown.isEmpty() && ProgramHome::Dismiss(pid, shown))
                    ++again;
            }
            if (!Settled(home, handle, state, due) || !windows.isEmpty())
                quiet.setRemainingTime(RestartMs);
            QTest::qWait(200);
        }
        if (!known.isEmpty())
            QEXPECT_FAIL("", qPrintable(known), Continue);
        QVERIFY2(again == 0,
                 qPrintable(QStringLiteral("rang %1 times more; ").arg(again) + home.Logs()));
        const std::optional<Alarm> saved = home.SavedAlarm();
        QVERIFY(saved);
        QCOMPARE(saved->state, state == Once ? quint8(Off) : quint8(Always));
    }
};

QTEST_GUILESS_MAIN(FailedCallRingsTest)
#include "FailedCallRingsTest.moc"
