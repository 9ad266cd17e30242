// SPDX-License-Identifier: GPL-3.0-or-later
// The display a started program gets, with the real daemon and real X servers: a display handed
// over by a login whose server was since replaced on the same number is never used, the
// display a new login starts the daemon with wins, and a living login's display still serves a
// daemon that has none of its own.
#include "DaemonProcess.h"
#include "DaemonSandbox.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

namespace {
// The program a registration starts: notes the display it got, then claims as the program does.
QString WriteReminder(const DaemonSandbox& sandbox) {
    const QString path = sandbox.Path(QStringLiteral("reminder.sh"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/sh\nprintf '%s\\n' \"${DISPLAY-unset}\" >> \"$TINDREL_TEST_DISPLAYS\"\n"
               "exec " TINDREL_RECORDER_PATH " \"$@\"\n");
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QStringList Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

class SessionDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void displayOfAStart_data() {
        QTest::addColumn<bool>("numberRetaken"); // the old server stopped, another took its number
        QTest::addColumn<bool>("ownDisplay");    // the daemon runs with --replace on a new display
        QTest::addColumn<QString>("expected");   // "old", "new" or "unset"
        QTest::newRow("new login, old number taken by another server") << true << true << "new";
        QTest::newRow("new login, old login still on") << false << true << "new";
        QTest::newRow("no display of its own, old login still on") << false << false << "old";
        QTest::newRow("no display of its own, old number taken") << true << false << "unset";
    }
    void displayOfAStart() {
        QFETCH(bool, numberRetaken);
        QFETCH(bool, ownDisplay);
        QFETCH(QString, expected);
        DaemonSandbox sandbox;
        std::unique_ptr<XvfbServer> oldServer = XvfbServer::StartFree(60);
        QVERIFY(oldServer);
        const int oldNumber = oldServer->Number();
        const QString oldDisplay = oldServer->Name();

        // The old login's daemon and program; the program hands over its display, with no
        // logind session here.
        QProcessEnvironment environment = sandbox.Environment();
        environment.remove(QStringLiteral("XDG_SESSION_ID"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        const QString displays = sandbox.Path(QStringLiteral("displays.txt"));
        environment.insert(QStringLiteral("TINDREL_TEST_DISPLAYS"), displays);
        environment.insert(QStringLiteral("DISPLAY"), oldDisplay);
        DaemonProcess oldDaemon(DaemonSandbox::Daemon(), environment, sandbox.NewLog());
        QVERIFY(oldDaemon.Start());
        const QByteArray sessionId = qgetenv("XDG_SESSION_ID");
        qunsetenv("XDG_SESSION_ID");
        const Result<bool> handed =
            sandbox.Store().HandOverSession({{"DISPLAY", oldDisplay.toStdString()}});
        if (!sessionId.isEmpty())
            qputenv("XDG_SESSION_ID", sessionId);
        QVERIFY2(handed.Ok() && handed.Value(), handed.Message().c_str());
        if (numberRetaken) {
            oldServer.reset();
            oldServer = std::make_unique<XvfbServer>(oldNumber);
            // Another server on the number the file names: ours, or another test's that took
            // the number first.
            QVERIFY(oldServer->Start() || QFile::exists(oldServer->Socket()));
        }
        const std::unique_ptr<XvfbServer> newServer = XvfbServer::StartFree(oldNumber);
        QVERIFY(newServer);

        if (ownDisplay)
            environment.insert(QStringLiteral("DISPLAY"), newServer->Name());
        else
            environment.remove(QStringLiteral("DISPLAY"));
        DaemonProcess daemon(DaemonSandbox::Daemon(), environment, sandbox.NewLog(),
                             {QStringLiteral("--replace")});
        QVERIFY(daemon.Start());
        QCOMPARE(oldDaemon.WaitForEnd(), 0);
        const QString reminder = WriteReminder(sandbox);
        QVERIFY(!reminder.isEmpty());
        sandbox.CreateOrFail(
            {reminder.toStdString(), "ring", DaemonSandbox::UtcWallTime(DaemonSandbox::Now() + 2)});
        QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
        QCOMPARE(daemon.Stop(), 0);

        const QString want = expected == QLatin1String("new")   ? newServer->Name()
                             : expected == QLatin1String("old") ? oldDisplay
                                                                : QStringLiteral("unset");
        QCOMPARE(Lines(displays), QStringList{want});
        QCOMPARE(sandbox.Records()[0].claim, std::string("claimed"));
        if (numberRetaken)
            QVERIFY2(daemon.Log().contains(QLatin1String("has ended")), qPrintable(daemon.Log()));
    }
};

QTEST_GUILESS_MAIN(SessionDisplayTest)
#include "SessionDisplayTest.moc"
