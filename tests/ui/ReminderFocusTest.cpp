// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDisplayPower.h"
#include "FakeNotificationLed.h"
#include "FakeSoundPlayer.h"
#include "FakeWaveVolume.h"
#include "ToolOutput.h"
#include "TypingWindow.h"
#include "WaitUntil.h"
#include "XdoTool.h"
#include "ui/CReminderDlg.h"
#include "ui/DialogResult.h"

#include <QApplication>
#include <QTest>

namespace {
const QStringList Typed{"h", "e", "l", "l", "o", "space", "t", "h", "e", "r", "e"};
const QStringList Ending{"Escape", "Return", "space"};
constexpr int WaitMs = TestWaitMs;

std::optional<QByteArray> Xdo(const QStringList& arguments) {
    return ToolOutput(QStringLiteral("xdotool"), arguments);
}

// Keys as the keyboard sends them: to whichever window has the focus.
bool Press(const QStringList& keys) {
    return Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} +
               keys)
        .has_value();
}

QString FocusedWindow() {
    return QString::fromLatin1(Xdo({QStringLiteral("getwindowfocus")}).value_or("").trimmed());
}
} // namespace

// The reminder on an X display under a window manager, while the user types in another program:
// it must come up on top without taking the keyboard, and keys that reach it at first must end
// nothing.
class ReminderFocusTest : public QObject {
    Q_OBJECT

    FakeSoundPlayer player;
    FakeWaveVolume volume;
    FakeNotificationLed led{1};
    FakeDisplayPower display{true};
    TypingWindow typing;

    // Shown as exec() shows it, and up on the display.
    static bool Ring(CReminderDlg& dlg) {
        dlg.show();
        return QTest::qWaitForWindowExposed(&dlg, WaitMs);
    }

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        if (!Xdo({QStringLiteral("get_num_desktops")}))
            QSKIP("no window manager on the display; scripts/session.sh starts openbox");
        QVERIFY(typing.Start(WaitMs));
    }

    void typingInAnotherWindowGoesOnThere() {
        QVERIFY(typing.Focus());
        QVERIFY(Press({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        CReminderDlg dlg(Settings(), player, volume, led, display);
        dlg.name = QStringLiteral("Планёрка");
        int ended = 0;
        connect(&dlg, &QDialog::finished, [&](int code) { ended = code; });
        QVERIFY(Ring(dlg));
        QVERIFY(Press(Typed + Ending));
        QTRY_COMPARE_WITH_TIMEOUT(typing.Text(), QStringLiteral("hello there "), WaitMs);
        QCOMPARE(FocusedWindow(), typing.Window());
        // Past its first moments too, keys typed elsewhere stay elsewhere.
        QTest::qWait(CReminderDlg::InputGuardMs);
        QVERIFY(Press(Ending));
        // Keys that reached it would end it; nothing shows that they went elsewhere instead.
        QTest::qWait(200);
        QVERIFY(dlg.isVisible());
        QCOMPARE(ended, 0);
        QCOMPARE(player.playing, QString());
        QCOMPARE(player.calls.size(), 1);
        dlg.done(OkResult);
    }

    // A window manager that hands it the focus at once: the keys in flight end nothing, the same
    // keys later do.
    void focusedAtOnceItIgnoresTheFirstKeys() {
        CReminderDlg dlg(Settings(), player, volume, led, display);
        int ended = 0;
        connect(&dlg, &QDialog::finished, [&](int code) { ended = code; });
        QVERIFY(Ring(dlg));
        const QString window = QString::number(dlg.winId());
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        QVERIFY(Press(Typed + Ending));
        // Time for the keys in flight to arrive; the guard outlasts it, which the skip checks.
        QTest::qWait(100);
        if (dlg.TakesInput())
            QSKIP("the machine took longer than the guard to deliver the keys");
        QVERIFY(dlg.isVisible());
        QCOMPARE(ended, 0);

        QTRY_VERIFY_WITH_TIMEOUT(dlg.TakesInput(), WaitMs);
        QVERIFY(Press({QStringLiteral("Return")}));
        QTRY_COMPARE_WITH_TIMEOUT(ended, int(OkResult), WaitMs);
    }

    // Once it takes keys, the keyboard works it as the user expects, from OK, the first control,
    // as when it took the focus itself.
    void keysWorkItOnceTaken() {
        CReminderDlg dlg(Settings(), player, volume, led, display);
        int ended = 0;
        connect(&dlg, &QDialog::finished, [&](int code) { ended = code; });
        QVERIFY(Ring(dlg));
        QTRY_VERIFY_WITH_TIMEOUT(dlg.TakesInput(), WaitMs);
        QVERIFY(XdoTool::Type(QString::number(dlg.winId()),
                              {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Down"),
                               QStringLiteral("Down"), QStringLiteral("shift+Tab"),
                               QStringLiteral("space")}));
        QTRY_COMPARE_WITH_TIMEOUT(ended, int(SnoozeResult), WaitMs);
        QCOMPARE(dlg.snoozeIndex, 2);
    }
};

// On the X display, not the offscreen platform the tests run on by default.
int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], TypingWindow::Option) == 0)
        return TypingWindow::Run(argc, argv);
    if (qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    ReminderFocusTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReminderFocusTest.moc"
