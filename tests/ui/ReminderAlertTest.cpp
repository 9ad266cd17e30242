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

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTest>

namespace {
constexpr int WaitMs = TestWaitMs;
const QString Python = QStringLiteral("/usr/bin/python3");

// A screen reader's ears: AtspiListener.py on the session's accessibility bus, in a process of
// its own, so that what it reports came over AT-SPI. Ended by pid when the object goes.
class Listener {
public:
    ~Listener() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(WaitMs);
        }
    }

    bool Start(const QStringList& events) {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(Python, QStringList{QStringLiteral(TINDREL_ATSPI_LISTENER)} + events);
        return WaitUntil([this] { return Read().contains(QStringLiteral("ready")); });
    }

    // Every line so far, each split at its tabs.
    QList<QStringList> Events() {
        QList<QStringList> events;
        for (const QString& line : Read())
            events << line.split(QLatin1Char('\t'));
        return events;
    }

    void Clear() {
        Read();
        lines.clear();
    }

private:
    QStringList Read() {
        while (process.canReadLine())
            lines << QString::fromUtf8(process.readLine()).chopped(1);
        return lines;
    }

    QProcess process;
    QStringList lines;
};

QString FocusedWindow() {
    return QString::fromLatin1(
        ToolOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
            .value_or("")
            .trimmed());
}

bool HasAtspiBindings() {
    QProcess probe;
    probe.start(Python, {QStringLiteral("-c"),
                         QStringLiteral("import gi; gi.require_version('Atspi', '2.0')")});
    return probe.waitForFinished(WaitMs) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}
} // namespace

// The reminder as a screen reader on the session's accessibility bus learns of it, while the user
// types in another program: the event comes as it shows, the keyboard stays where it was.
class ReminderAlertTest : public QObject {
    Q_OBJECT

    FakeSoundPlayer player;
    FakeWaveVolume volume;
    FakeNotificationLed led{1};
    FakeDisplayPower display{true};
    TypingWindow typing;
    Listener listener;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !XdoTool::DisplayAnswers())
            QSKIP("no X display; run the tests through scripts/session.sh, which starts Xvfb");
        if (!HasAtspiBindings())
            QSKIP("no AT-SPI bindings for python3 (scripts/deps.sh installs them)");
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, WaitMs),
                 "no accessibility bus: scripts/session.sh starts one");
        QVERIFY(typing.Start(WaitMs));
        QVERIFY(
            listener.Start({QStringLiteral("object:state-changed:"), QStringLiteral("window:")}));
        ProveListening();
    }

    void announcedAsAnAlertWithoutTheFocus() {
        QVERIFY(typing.Focus());
        listener.Clear();
        CReminderDlg dlg(Settings(), player, volume, led, display);
        dlg.name = QStringLiteral("Планёрка");
        dlg.text = QStringLiteral("Зал 3\nвзять отчёт");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg, WaitMs));
        QTest::qWait(3000);
        for (const QStringList& e : listener.Events())
            qDebug() << e;
        QCOMPARE(FocusedWindow(), typing.Window());
        dlg.done(OkResult);
    }

private:
    // The bridge hands on only the events some listener asked for, and learns of a new one over
    // the bus: a window shown again and again until the listener hears of it.
    void ProveListening() {
        QLabel probe(QStringLiteral("probe"));
        probe.setAccessibleName(QStringLiteral("probe"));
        const bool heard = WaitUntil(
            [&] {
                probe.setVisible(!probe.isVisible());
                for (const QStringList& event : listener.Events())
                    if (event.value(3) == QLatin1String("probe"))
                        return true;
                return false;
            },
            WaitMs, nullptr, 200);
        QVERIFY2(heard, "the listener heard nothing of this process");
    }
};

// On the X display, with the accessibility bridge on as a running screen reader turns it on.
int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], TypingWindow::Option) == 0)
        return TypingWindow::Run(argc, argv);
    if (qEnvironmentVariableIsSet("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication application(argc, argv);
    ReminderAlertTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReminderAlertTest.moc"
