// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramHome.h"
#include "ToolOutput.h"
#include "TypingWindow.h"
#include "WaitUntil.h"
#include "XdoTool.h"
#include "model/SystemClock.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QPoint>
#include <QTest>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr int RingAfterSeconds = 6; // time for the program and the typing window to come up
// Typing goes on this long once the reminder shows: past its first moments, and past the main
// window's reload and its coming forward.
constexpr int TypingAfterRingMs = 3000;
// A reminder ignores keys and clicks for its first 1.5 s: the click that must do nothing comes
// well within them, the one that must act well after.
constexpr int FirstMomentMs = 700;
constexpr int InputGuardMs = 1600;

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

// Where the user clicks the OK button of a reminder, in the window: at the bottom, in the middle.
std::optional<QPoint> OkSpot(const QString& window) {
    const std::optional<QByteArray> shell =
        Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    if (!shell)
        return std::nullopt;
    QHash<QByteArray, int> values;
    for (const QByteArray& line : shell->split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1).toInt());
    }
    return QPoint(values.value("WIDTH") / 2, values.value("HEIGHT") - 20);
}

// From elsewhere on the screen, so that the pointer truly moves there.
bool ClickAt(const QString& window, const QPoint& spot) {
    return Xdo({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0"),
                QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                QString::number(spot.x()), QString::number(spot.y()), QStringLiteral("click"),
                QStringLiteral("1")})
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

// Input meant for another window, on the real program under a window manager. The user types in
// another program while an alarm rings, the main window open: no key reaches the main window,
// whose list would switch an alarm on a Space and delete one on Delete, and the ring changes no
// alarm but its own. A click meant for a window that stood where a reminder opens ends nothing.
class InputMeantElsewhereTest : public QObject {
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
        QVERIFY2(home.StartDaemon(), "logs on standard error");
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

    // The user clicks OK of one reminder just as the next opens at the same spot: that click
    // leaves the new one ringing; a click once its first moments are over ends it.
    void clickAtANewReminderAtFirstDoesNothing() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, 2);
        AlarmTable alarms;
        Alarm alarm;
        alarm.name = QStringLiteral("Второй");
        alarm.time = due;
        alarms.Append(alarm);
        QVERIFY(home.WriteAlarms(alarms, due));
        const quint32 handle = alarms[0].handle;
        QVERIFY2(home.StartDaemon(), "logs on standard error");
        const QString window = home.WaitForReminder(handle);
        QElapsedTimer shown;
        shown.start();
        QVERIFY2(!window.isEmpty(), qPrintable(home.Logs()));
        const std::optional<QPoint> spot = OkSpot(window);
        QVERIFY(spot);
        QVERIFY(ClickAt(window, *spot));
        if (shown.elapsed() > FirstMomentMs)
            QSKIP("the machine took too long to click within the reminder's first moments");
        const qint64 reminder = home.StartedPids(handle).value(0);
        const auto gone = [&] {
            return XdoTool::WaitForWindow(reminder, ProgramHome::ReminderTitle, 1).isEmpty();
        };
        QVERIFY(!WaitUntil(gone, InputGuardMs - FirstMomentMs));
        QVERIFY(ProgramHome::Runs(reminder, home.Tindrel()));

        QTest::qWait(InputGuardMs);
        QVERIFY(ClickAt(window, *spot));
        QVERIFY2(WaitUntil(gone), "a click on OK once it takes input did not end it");
        QTRY_VERIFY_WITH_TIMEOUT(home.Store().Names().Value().empty(), WaitMs);
    }
};

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], TypingWindow::Option) == 0)
        return TypingWindow::Run(argc, argv);
    QCoreApplication application(argc, argv);
    InputMeantElsewhereTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "InputMeantElsewhereTest.moc"
