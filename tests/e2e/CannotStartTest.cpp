// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDaemonWatch.h"
#include "InProcessMainWindow.h"
#include "NotificationCalls.h"
#include "ProgramHome.h"
#include "ShownProblems.h"
#include "ToolOutput.h"
#include "XdoTool.h"
#include "model/SystemClock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
// The daemon starts a program 3 times, a second apart in tests, before it keeps its ring as
// missed.
constexpr int MissedMs = 40000;
// Longer than the daemon waits before it starts a ring again.
constexpr int SettleMs = 3000;

// The program moved away is back where it was once the upgrade is done, or somewhere else.
enum class Cause { NoDisplay, WrongDisplay, MovedExecutable, MovedElsewhere };

// A display number no X server answers on.
QString NowhereDisplay() {
    for (int number = 99; number > 20; --number)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            QStringLiteral(":%1").arg(number) != qEnvironmentVariable("DISPLAY"))
            return QStringLiteral(":%1").arg(number);
    return QStringLiteral(":99");
}

// The daemon as a login service may start it: before the desktop exported its variables, with
// those of a session that is gone, or with the program moved away by an upgrade.
QProcessEnvironment DaemonEnvironment(const ProgramHome& home, Cause cause) {
    QProcessEnvironment environment = home.Environment();
    environment.insert(QStringLiteral("TINDREL_RESTART_DELAY_S"), QStringLiteral("1"));
    if (cause == Cause::NoDisplay)
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
            environment.remove(QLatin1String(name));
    if (cause == Cause::WrongDisplay)
        environment.insert(QStringLiteral("DISPLAY"), NowhereDisplay());
    return environment;
}

// A notification's summary as dbus-monitor prints it.
QString Summary(const QString& name) {
    return QStringLiteral("string \"%1\"").arg(name);
}

// "07:05", as the late line names the time.
QString HourAndMinute(const DateTime& time) {
    return QString::asprintf("%02d:%02d", time.Hour(), time.Minute());
}

// A reminder window on the X display, and the pid of its program.
struct Shown {
    qint64 pid = 0;
    QString window;
};

// Every visible reminder of `program`, whoever started it (the daemon, once or again, or a main
// window).
QList<Shown> Reminders(const QString& program) {
    const std::optional<QByteArray> found = ToolOutput(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--name"),
         QLatin1Char('^') + QRegularExpression::escape(ProgramHome::ReminderTitle) + '$'});
    QList<Shown> shown;
    for (const QString& window :
         found ? QString::fromLatin1(found->trimmed()).split('\n', Qt::SkipEmptyParts)
               : QStringList()) {
        const std::optional<QByteArray> pid =
            ToolOutput(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window});
        if (pid && ProgramHome::Runs(pid->trimmed().toLongLong(), program))
            shown.append({pid->trimmed().toLongLong(), window});
    }
    return shown;
}

Shown WaitForOneReminder(const QString& program) {
    QList<Shown> shown;
    WaitUntil([&] { return (shown = Reminders(program)).size() == 1; }, WaitMs);
    return shown.size() == 1 ? shown[0] : Shown();
}

// The files of the store that are not its own: registrations and ring records.
QStringList StoreFiles(const ProgramHome& home) {
    return QDir(home.StoreFolder()).entryList(QDir::Files);
}
} // namespace

Q_DECLARE_METATYPE(Cause)

// A reminder that cannot start (no display, a display that is gone, the program moved) loses no
// ring: the daemon keeps it missed, and once a display is there (a plain start in the session,
// which hands its display over) it rings once, late, saying when it was due; a Once alarm ends
// off and nothing of it is left in the store. A main window that cannot start a reminder for a
// missed ring says so.
class CannotStartTest : public QObject {
    Q_OBJECT

    QByteArray stateHome = qgetenv("XDG_STATE_HOME");

private slots:
    void cleanup() { qputenv("XDG_STATE_HOME", stateHome); }

    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        if (!qEnvironmentVariableIsSet("TINDREL_NOTIFY_CHOICE"))
            QSKIP("no notification server on the session bus; run the tests through "
                  "scripts/session.sh, which starts dunst");
    }

    void ringsLateOnceADisplayComes_data() {
        QTest::addColumn<Cause>("cause");
        QTest::addColumn<bool>("mainWindowOpen");
        QTest::newRow("no display variables") << Cause::NoDisplay << false;
        QTest::newRow("a display that points nowhere") << Cause::WrongDisplay << false;
        QTest::newRow("the program moved away") << Cause::MovedExecutable << false;
        QTest::newRow("the program moved elsewhere") << Cause::MovedElsewhere << false;
        QTest::newRow("no display variables, a main window open") << Cause::NoDisplay << true;
        QTest::newRow("the program moved away, a main window open")
            << Cause::MovedExecutable << true;
    }

    void ringsLateOnceADisplayComes() {
        QFETCH(Cause, cause);
        QFETCH(bool, mainWindowOpen);
        ProgramHome home;
        QVERIFY(home.Prepare());
        NotificationCalls notifications;
        QVERIFY(notifications.Start());
        // Due two minutes ago, so that its ring is late whatever the daemon takes.
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("Не пропустить %1").arg(QTest::currentDataTag());
        alarm.text = QStringLiteral("текст");
        alarm.time = SystemClock::Instance().Now().AddSpan(0, 0, -2, 0);
        const QString away = home.Path(QStringLiteral("tindrel.upgrading"));
        const bool moved = cause == Cause::MovedExecutable || cause == Cause::MovedElsewhere;
        const QString program =
            cause == Cause::MovedElsewhere ? home.MovedTindrel() : home.Tindrel();
        if (moved)
            QVERIFY(QFile::rename(home.Tindrel(), away));
        FakeDaemonWatch watch;
        std::unique_ptr<InProcessMainWindow> window;
        if (mainWindowOpen) {
            qputenv("XDG_STATE_HOME", QFile::encodeName(home.Path(QStringLiteral("state"))));
            window = std::make_unique<InProcessMainWindow>(
                home.Tindrel(), home.StoreFolder(), watch,
                home.RuntimeFolder() + QStringLiteral("/tindrel/"));
            QVERIFY(window->app.PrepareStart());
            QVERIFY(window->app.OpenMainWindow());
        }
        const quint32 handle = home.Ring(alarm, alarm.time);
        QVERIFY(handle != 0);
        QVERIFY2(home.StartDaemon(DaemonEnvironment(home, cause)), "logs on standard error");
        QVERIFY2(home.Daemon().WaitForLog(QStringLiteral("registration %1 missed: ").arg(handle), 1,
                                          MissedMs),
                 qPrintable(home.Logs()));
        QVERIFY(home.ReminderWindows().isEmpty());
        QVERIFY(home.SavedAlarm() && home.SavedAlarm()->state == Once);

        if (moved)
            QVERIFY(QFile::rename(away, program)); // the upgrade is done
        QVERIFY2(home.StartProgram(program), "logs on standard error");
        const Shown shown = WaitForOneReminder(program);
        QVERIFY2(shown.pid != 0, qPrintable(home.Logs()));
        QTRY_VERIFY_WITH_TIMEOUT(
            !notifications.Of(QStringLiteral("Notify"), Summary(alarm.name)).isEmpty(), WaitMs);
        // The dialog's late line, which the notification's text ends with; a date comes before
        // the time when it was due on another day.
        const QString body = notifications.Of(QStringLiteral("Notify"), Summary(alarm.name))[0];
        QVERIFY2(body.contains(QStringLiteral("должно было прозвенеть ")) &&
                     body.contains(QStringLiteral(" в ") + HourAndMinute(alarm.time)),
                 qPrintable(body));
        QCOMPARE(home.SavedAlarm()->state, quint8(Off)); // saved before the dialog

        QVERIFY(ProgramHome::Dismiss(shown.pid, shown.window));
        QTRY_VERIFY_WITH_TIMEOUT(!ProgramHome::Runs(shown.pid, program), WaitMs);
        QTest::qWait(SettleMs);
        QVERIFY(Reminders(program).isEmpty());
        QCOMPARE(notifications.Of(QStringLiteral("Notify"), Summary(alarm.name)).size(), 1);
        QCOMPARE(home.SavedAlarm()->state, quint8(Off));
        QCOMPARE(StoreFiles(home), QStringList());
    }

    // A main window that cannot start the reminder of a missed ring tells the user, names the
    // alarm, and leaves the ring missed for the next try.
    void reminderThatCannotStartIsTold() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("Утро");
        alarm.time = SystemClock::Instance().Now().AddSpan(0, 0, -2, 0);
        const quint32 handle = home.Ring(alarm, alarm.time);
        QVERIFY(handle != 0);
        RegistrationStore& store = home.Store();
        QVERIFY(store.MarkStarted(handle, 1, [](const Registration&) { return true; }).Ok());
        QVERIFY(store.MarkMissed(handle, "no display").Value());

        qputenv("XDG_STATE_HOME", QFile::encodeName(home.Path(QStringLiteral("state"))));
        FakeDaemonWatch watch;
        const QString nowhere = home.Path(QStringLiteral("gone/tindrel"));
        InProcessMainWindow process(home.Tindrel(), home.StoreFolder(), watch, QString(), nowhere);
        QVERIFY(process.app.PrepareStart());
        QVERIFY(process.app.OpenMainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(!ShownProblems::Of(process.app).boxes.isEmpty(), WaitMs);
        const QStringList boxes = ShownProblems::Of(process.app).boxes;
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(QStringLiteral("«Утро»: Не удалось показать пропущенное "
                                                  "напоминание (") +
                                   nowhere),
                 qPrintable(boxes[0]));
        const auto missed = store.MissedRings();
        QVERIFY(missed.Ok());
        QCOMPARE(missed.Value().missed.size(), std::size_t(1));
    }

    // A ring record that cannot be read may be a missed ring that nobody rings: the main window
    // names it, and leaves it as it is.
    void unreadableRingRecordIsTold() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        QVERIFY(QDir().mkpath(home.StoreFolder()));
        QVERIFY(QFile::setPermissions(home.StoreFolder(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString record = home.StoreFolder() + QStringLiteral("/777.ring");
        QFile garbage(record);
        QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("not a ring\n") > 0);
        garbage.close();
        QVERIFY(QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner));

        qputenv("XDG_STATE_HOME", QFile::encodeName(home.Path(QStringLiteral("state"))));
        FakeDaemonWatch watch;
        InProcessMainWindow process(home.Tindrel(), home.StoreFolder(), watch, QString(),
                                    home.Tindrel());
        QVERIFY(process.app.PrepareStart());
        QVERIFY(process.app.OpenMainWindow());
        QTRY_VERIFY_WITH_TIMEOUT(!ShownProblems::Of(process.app).boxes.isEmpty(), WaitMs);
        const QStringList boxes = ShownProblems::Of(process.app).boxes;
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(
            boxes[0].startsWith(QStringLiteral("Не удалось показать пропущенные напоминания (")) &&
                boxes[0].contains(record),
            qPrintable(boxes[0]));
        QVERIFY(QFile::exists(record));
    }
};

QTEST_MAIN(CannotStartTest)
#include "CannotStartTest.moc"
