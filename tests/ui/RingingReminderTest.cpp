// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RingingReminder.h"

#include "DateTimeTestSupport.h"
#include "FakeDevices.h"
#include "FakeInhibitServices.h"
#include "PinnedClock.h"
#include "ToolOutput.h"
#include "WaitUntil.h"
#include "WhenShown.h"
#include "ui/DialogResult.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {
const QString DesktopId = QStringLiteral("tindrel-test-entry");
const QString Text = QStringLiteral("Взять <b>отчёт</b> & ручку");
constexpr int WaitMs = TestWaitMs;
constexpr int ChosenSpan = 2; // "10 мин", picked in the dialog before the action

// What dbus-monitor printed, its runs of blanks and line breaks made one space.
QString Flattened(const QByteArray& printed) {
    return QString::fromUtf8(printed).replace(QRegularExpression(QStringLiteral("\\s+")),
                                              QStringLiteral(" "));
}

// The calls to the notification server as dbus-monitor prints them, from the first Notify whose
// summary is given.
QString CallsFrom(const QString& calls, const QString& summary) {
    const qsizetype at =
        calls.indexOf(QStringLiteral("string \"%1\"").arg(summary), calls.indexOf("member=Notify"));
    return at < 0 ? QString() : calls.mid(calls.lastIndexOf(QStringLiteral("member=Notify"), at));
}

int DisplayedNotifications() {
    const QByteArray count = ToolOutput(QStringLiteral("dunstctl"),
                                        {QStringLiteral("count"), QStringLiteral("displayed")})
                                 .value_or("-1");
    return count.trimmed().toInt();
}
} // namespace

// The reminder on the test session's desktop: a real notification server (dunst), which shows
// it with its two actions, and recording services that keep the computer awake.
class RingingReminderTest : public QObject {
    Q_OBJECT

    QProcess monitor;
    QByteArray printed;

    QString Calls() {
        monitor.waitForReadyRead(50);
        printed += monitor.readAllStandardOutput();
        return Flattened(printed);
    }

    // The user picks the action in the notification's menu, as dunst offers it.
    static bool Invoke(const QString& label, const QString& summary) {
        QFile choice(qEnvironmentVariable("TINDREL_NOTIFY_CHOICE"));
        if (!choice.open(QIODevice::WriteOnly))
            return false;
        choice.write(QStringLiteral("#%1 (%2)").arg(label, summary).toUtf8());
        choice.close();
        return ToolOutput(QStringLiteral("dunstctl"), {QStringLiteral("context")}).has_value();
    }

private slots:
    void initTestCase() {
        const QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        if (bus == nullptr ||
            !bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")) ||
            !qEnvironmentVariableIsSet("TINDREL_NOTIFY_CHOICE"))
            QSKIP("no notification server on the session bus; run the tests through "
                  "scripts/session.sh, which starts dunst");
        monitor.start(QStringLiteral("dbus-monitor"),
                      {QStringLiteral("--session"),
                       QStringLiteral("type='method_call',interface='org.freedesktop."
                                      "Notifications'")});
        QVERIFY(monitor.waitForReadyRead(WaitMs)); // it says when it listens
    }

    void cleanupTestCase() {
        if (monitor.state() == QProcess::NotRunning)
            return;
        monitor.terminate();
        monitor.waitForFinished();
    }

    void ringsOnTheDesktopUntilEitherEndsIt_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("late");
        QTest::newRow("Отложить in the notification") << "Отложить" << int(SnoozeResult) << true;
        QTest::newRow("OK in the notification") << "OK" << int(OkResult) << false;
        QTest::newRow("OK in the dialog") << "dialog" << int(OkResult) << false;
    }

    void ringsOnTheDesktopUntilEitherEndsIt() {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(bool, late);
        const QString summary = QStringLiteral("Планёрка ") + QTest::currentDataTag();
        FakeInhibitServices services(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
        QVERIFY(services.Serving());
        FakeDevices devices;
        PinnedClock clock(DateTime::FromFields(2026, 12, 22, 7, 12, 30));
        RingingReminder reminder(Settings(), devices, clock);
        reminder.SetAlarm(summary, Text, QStringLiteral("/sounds/Alarm2.wav"));
        if (late)
            reminder.SetDue(DateTime::FromFields(2026, 12, 22, 7, 0, 0));
        CReminderDlg& dlg = reminder.Dialog();

        // Others' notifications that stay up (a reminder killed mid-ring leaves its own) count
        // apart from ours.
        const int others = DisplayedNotifications();
        // A check that fails while it rings must not leave the dialog up for good.
        QTimer::singleShot(3 * WaitMs, &dlg, [&dlg] { dlg.done(CancelResult); });
        QString shown; // the calls from our Notify on, while it rang
        WhenShown([&] { return dlg.isVisible() ? &dlg : nullptr; },
                  [&](QWidget*) {
                      dlg.findChild<QComboBox*>(QStringLiteral("snoozeList"))
                          ->setCurrentIndex(ChosenSpan);
                      QTRY_VERIFY_WITH_TIMEOUT(!(shown = CallsFrom(Calls(), summary)).isEmpty(),
                                               WaitMs);
                      QTRY_COMPARE_WITH_TIMEOUT(services.Calls().size(), 2, WaitMs);
                      QVERIFY(!services.LocksReleased());
                      QCOMPARE(DisplayedNotifications(), others + 1);
                      if (how == QLatin1String("dialog") &&
                          QTest::qWaitFor([&] { return dlg.TakesInput(); }))
                          QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("okButton")),
                                            Qt::LeftButton);
                      else
                          QVERIFY(Invoke(how, summary));
                  });
        QCOMPARE(reminder.Run(), result);
        if (result == SnoozeResult)
            QCOMPARE(reminder.SnoozeIndex(), ChosenSpan);
        QVERIFY(!dlg.isVisible());

        const QString note = QStringLiteral("должно было прозвенеть в 07:00");
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lateLabel"))->text(), late ? note : "");
        const QString body = QStringLiteral("Взять &lt;b&gt;отчёт&lt;/b&gt; &amp; ручку") +
                             (late ? ' ' + note : QString());
        for (const QString& part :
             {QStringLiteral("string \"Tindrel\" uint32 0 string \"%1\" string \"%2\" "
                             "string \"%3\" array [ string \"snooze\" string \"Отложить\" "
                             "string \"ok\" string \"OK\" ]")
                  .arg(DesktopId, summary, body),
              QStringLiteral("string \"urgency\" variant byte 2"),
              QStringLiteral("string \"desktop-entry\" variant string \"%1\"").arg(DesktopId)})
            QVERIFY2(shown.contains(part), qPrintable(shown));
        QTRY_VERIFY_WITH_TIMEOUT(CallsFrom(Calls(), summary).contains("member=CloseNotification"),
                                 WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(DisplayedNotifications(), others, WaitMs);
        QVERIFY(services.LocksReleased());
        QCOMPARE(services.Calls().last(), QStringLiteral("ScreenSaver UnInhibit 42"));
    }
};

// The recording login manager serves on the session bus, which stands in for the system bus.
int main(int argc, char* argv[]) {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(DesktopId);
    RingingReminderTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RingingReminderTest.moc"
