// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramHome.h"
#include "ToolOutput.h"
#include "TypingWindow.h"
#include "WaitUntil.h"
#include "XdoTool.h"
#include "model/SystemClock.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int RingAfterSeconds = 6; // time for the program and the typing window to come up
// Typing goes on this long once the reminder shows: past its first moments, and past the main
// window's reload and its coming forward.
constexpr int TypingAfterRingMs = 3000;

std::optional<QByteArray> Xdo(const QStringList& arguments) {
    return ToolOutput(QStringLiteral("xdotool"), arguments);
}

QString FocusedWindow() {
    return QString::fromLatin1(Xdo({QStringLiteral("getwindowfocus")}).value_or("").trimmed());
}

// One round of what the user types: a letter, then the two keys that would switch and delete
// the selected alarm in the list. At the end of a line Delete deletes nothing.
bool TypeRound(int round, QString& typed) {
    const QString letter(QChar(u'a' + round % 26));
    typed += letter + ' ';
    return Xdo({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), letter,
                QStringLiteral("space"), QStringLiteral("Delete")})
        .has_value();
}

QString Describe(const Alarm& alarm) {
    return QStringLiteral("%1 state %2 at %3:%4:%5 day %6 month %7 file %8 handle %9")
        .arg(alarm.name)
        .arg(alarm.state)
        .arg(alarm.time.Hour())
        .arg(alarm.time.Minute())
        .arg(alarm.time.Second())
        .arg(alarm.day)
        .arg(alarm.month)
        .arg(alarm.file)
        .arg(alarm.handle);
}

QStringList Describe(const AlarmTable& alarms) {
    QStringList texts;
    for (int i = 0; i < alarms.Count(); ++i)
        texts << Describe(alarms[i]);
    return texts;
}
} // namespace

// The user types in another program while an alarm rings, the main window open under a window
// manager: no key reaches the main window, whose list would switch an alarm on a Space and
// delete one on Delete, and the ring changes no alarm but its own.
class TypingElsewhereTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        if (!Xdo({QStringLiteral("get_num_desktops")}))
            QSKIP("no window manager on the display; scripts/session.sh starts openbox");
    }

    void ringLeavesTheKeyboardWhereTheUserTypes() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, RingAfterSeconds);
        AlarmTable alarms;
        Alarm ringing;
        ringing.name = QStringLiteral("Звонок");
        ringing.time = due;
        Alarm other;
        other.state = Off;
        other.name = QStringLiteral("Другой");
        other.time = due.AddSpan(0, 2, 0, 0);
        alarms.Append(other); // first in the list, where a fresh list's keys land
        alarms.Append(ringing);
        QVERIFY(home.WriteAlarms(alarms, due));
        const quint32 handle = alarms[1].handle;
        QVERIFY2(home.StartScheduler(), "logs on standard error");
        QVERIFY2(home.StartProgram(), "logs on standard error");
        const auto mainShows = [] {
            const std::optional<QByteArray> found =
                Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Напоминания$")});
            return found && !found->trimmed().isEmpty();
        };
        QVERIFY2(WaitUntil(mainShows), "the main window did not show");
        TypingWindow typing;
        QVERIFY(typing.Start(WaitMs));
        QVERIFY(typing.Focus());
        AlarmTable expected = home.SavedAlarms();
        QCOMPARE(expected.Count(), 2);
        expected[1].state = Off; // the ring's own change, and the only one

        QString typed;
        int round = 0;
        const QDeadlineTimer deadline(WaitMs);
        QDeadlineTimer typingEnds(QDeadlineTimer::Forever);
        while (!deadline.hasExpired() && !typingEnds.hasExpired()) {
            QVERIFY(TypeRound(round++, typed));
            if (typingEnds.isForever() && !home.ReminderWindows().isEmpty())
                typingEnds.setRemainingTime(TypingAfterRingMs);
        }
        QVERIFY2(!typingEnds.isForever(), qPrintable("no ring\n" + home.Logs()));
        QTRY_COMPARE_WITH_TIMEOUT(typing.Text(), typed, WaitMs);
        QCOMPARE(FocusedWindow(), typing.Window());
        QCOMPARE(Describe(home.SavedAlarms()), Describe(expected));

        // Dismissed, the reminder has the main window reload and come forward again.
        const qint64 reminder = home.StartedPids(handle).value(0);
        QVERIFY(ProgramHome::Dismiss(reminder, home.WaitForReminder(handle)));
        QVERIFY(typing.Focus());
        QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(reminder, home.Tindrel()), WaitMs);
        QTest::qWait(500); // for the main window to take its messages
        QVERIFY(TypeRound(round, typed));
        QTRY_COMPARE_WITH_TIMEOUT(typing.Text(), typed, WaitMs);
        QCOMPARE(FocusedWindow(), typing.Window());
        QCOMPARE(Describe(home.SavedAlarms()), Describe(expected));
        const auto names = home.Store().Names();
        QVERIFY2(names.Ok() && names.Value().empty(), qPrintable(home.Logs()));
    }
};

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], TypingWindow::Option) == 0)
        return TypingWindow::Run(argc, argv);
    QCoreApplication application(argc, argv);
    TypingElsewhereTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TypingElsewhereTest.moc"
