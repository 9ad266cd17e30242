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
// Starts the test's executable as a reminder process of its own: NAME TEXT follow.
constexpr const char* RingOption = "--ring-at-start";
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

// A reminder that shows as soon as its process has started, as the scheduler starts one; its
// bridge reaches the accessibility bus only meanwhile.
int RingAtStart(int argc, char* argv[]) {
    QApplication application(argc, argv);
    FakeSoundPlayer player;
    FakeWaveVolume volume;
    FakeNotificationLed led{1};
    FakeDisplayPower display{true};
    CReminderDlg dlg(Settings(), player, volume, led, display);
    dlg.name = QString::fromUtf8(argv[2]);
    dlg.text = QString::fromUtf8(argv[3]);
    return dlg.exec();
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
        HeardAlertWithoutTheFocus(dlg.name, dlg.text);
        dlg.done(OkResult);
    }

    // As the scheduler starts one: the window shows before the bridge is on the bus.
    void announcedByAProcessJustStarted() {
        QVERIFY(typing.Focus());
        listener.Clear();
        QProcess ring;
        ring.setProcessChannelMode(QProcess::ForwardedChannels);
        ring.start(QCoreApplication::applicationFilePath(),
                   {QLatin1String(RingOption), QStringLiteral("Подъём"), QStringLiteral("пора")});
        QVERIFY(ring.waitForStarted(WaitMs));
        HeardAlertWithoutTheFocus(QStringLiteral("Подъём"), QStringLiteral("пора"));
        ring.kill();
        QVERIFY(ring.waitForFinished(WaitMs));
    }

private:
    // The alert's showing, with the alarm's name, and its text first in the description, read
    // back over AT-SPI; the keyboard is where the user left it.
    void HeardAlertWithoutTheFocus(const QString& name, const QString& text) {
        const auto isAlert = [&](const QStringList& event) {
            return event.value(0) == QLatin1String("object:state-changed:showing") &&
                   event.value(1) == QLatin1String("1") && event.value(2) == QLatin1String("alert");
        };
        QList<QStringList> alerts;
        QVERIFY(WaitUntil([&] {
            alerts.clear();
            for (const QStringList& event : listener.Events())
                if (isAlert(event))
                    alerts << event;
            return !alerts.isEmpty();
        }));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].value(3), name);
        const QString description = alerts[0].value(4);
        QVERIFY2(description.startsWith(QString(text).replace('\n', QLatin1String("\\n"))),
                 qPrintable(description));
        QCOMPARE(FocusedWindow(), typing.Window());
        for (const QStringList& event : listener.Events())
            QVERIFY2(event.value(3) != name || !event.value(0).startsWith(QLatin1String("window:")),
                     qPrintable(event.join(QLatin1Char(' '))));
    }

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
    if (argc > 3 && qstrcmp(argv[1], RingOption) == 0)
        return RingAtStart(argc, argv);
    QApplication application(argc, argv);
    ReminderAlertTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReminderAlertTest.moc"
