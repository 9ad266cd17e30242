// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramHome.h"
#include "XdoTool.h"
#include "XvfbServer.h"
#include "model/SystemClock.h"
#include "registrations/StoreFolder.h"

#include <QFile>
#include <QTest>
#include <memory>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;

// The value of a variable in a running process's environment; "unset" when it has none.
QString VariableOf(qint64 pid, const QByteArray& name) {
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly))
        return QStringLiteral("gone");
    for (const QByteArray& entry : environ.readAll().split('\0'))
        if (entry.startsWith(name + '='))
            return QString::fromLocal8Bit(entry.mid(name.size() + 1));
    return QStringLiteral("unset");
}

// XdoTool speaks to the display its process names: this one, while it lives.
class OnDisplay {
public:
    explicit OnDisplay(const QString& display) : saved(qgetenv("DISPLAY")) {
        qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~OnDisplay() { qputenv("DISPLAY", saved); }
    OnDisplay(const OnDisplay&) = delete;
    OnDisplay& operator=(const OnDisplay&) = delete;

private:
    QByteArray saved;
};
} // namespace

// A login on a new display after one whose display number another X server took since: the
// stale ".session" names the old number, yet the reminder shows on the new display only. And a
// daemon with no display of its own still rings on the display a living login handed over.
class NewLoginDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
    }

    void reminderShowsOnTheLoginsDisplay_data() {
        QTest::addColumn<bool>("newLogin"); // else the daemon has no display, the old login lives
        QTest::newRow("new login, old number taken by another server") << true;
        QTest::newRow("no display of its own, old login still on") << false;
    }
    void reminderShowsOnTheLoginsDisplay() {
        QFETCH(bool, newLogin);
        ProgramHome home;
        QVERIFY(home.Prepare());
        std::unique_ptr<XvfbServer> oldServer = XvfbServer::StartFree(120);
        QVERIFY(oldServer);
        const QString oldDisplay = oldServer->Name();
        // What the old login's program handed over, into the store its daemon made; it has no
        // logind session here.
        QVERIFY(StoreFolder::Open(home.StoreFolder().toStdString(), true).Ok());
        const QByteArray sessionId = qgetenv("XDG_SESSION_ID");
        qunsetenv("XDG_SESSION_ID");
        const Result<bool> handed =
            home.Store().HandOverSession({{"DISPLAY", oldDisplay.toStdString()}});
        if (!sessionId.isEmpty())
            qputenv("XDG_SESSION_ID", sessionId);
        QVERIFY2(handed.Ok() && handed.Value(), handed.Message().c_str());

        std::unique_ptr<XvfbServer> newServer;
        QProcessEnvironment environment = home.Environment();
        environment.remove(QStringLiteral("XDG_SESSION_ID"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        if (newLogin) {
            const int number = oldServer->Number();
            oldServer.reset();
            oldServer = std::make_unique<XvfbServer>(number);
            // Another server on the number the file names: ours, or another test's that took
            // the number first.
            QVERIFY(oldServer->Start() || QFile::exists(oldServer->Socket()));
            newServer = XvfbServer::StartFree(number);
            QVERIFY(newServer);
            environment.insert(QStringLiteral("DISPLAY"), newServer->Name());
        }
        const QString expected = newLogin ? newServer->Name() : oldDisplay;
        QVERIFY2(home.StartDaemon(environment), "logs on standard error");

        Alarm alarm;
        alarm.state = Once;
        alarm.name = QStringLiteral("login");
        alarm.time = SystemClock::Instance().Now().AddSpan(0, 0, 0, 2);
        const quint32 handle = home.Ring(alarm, alarm.time);
        QVERIFY(handle != 0);
        QList<qint64> started;
        QTRY_VERIFY_WITH_TIMEOUT(!(started = home.StartedPids(handle)).isEmpty(), WaitMs);
        const qint64 pid = started.first();
        QCOMPARE(VariableOf(pid, "DISPLAY"), expected);
        QString window;
        {
            const OnDisplay shown(expected);
            window = XdoTool::WaitForWindow(pid, ProgramHome::ReminderTitle, WaitMs);
            QVERIFY2(!window.isEmpty(), qPrintable(home.Logs()));
        }
        if (newLogin) {
            const OnDisplay other(oldDisplay);
            QVERIFY(XdoTool::WaitForWindow(pid, ProgramHome::ReminderTitle, 1).isEmpty());
        }
        {
            const OnDisplay shown(expected);
            QVERIFY(ProgramHome::Dismiss(pid, window));
        }
        QTRY_VERIFY_WITH_TIMEOUT(home.Store().Names().Value().empty(), WaitMs);
        QCOMPARE(home.StartedPids(handle).size(), 1);
        QCOMPARE(home.SavedAlarm()->state, quint8(Off));
    }
};

QTEST_GUILESS_MAIN(NewLoginDisplayTest)
#include "NewLoginDisplayTest.moc"
