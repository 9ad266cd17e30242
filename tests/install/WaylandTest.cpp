// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"
#include "TestHome.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace {
constexpr int WaitMs = TestWaitMs;

// A headless weston of the test's own, on a socket in the home's runtime folder.
class Compositor {
public:
    // Weston is started without waiting for it, so WaitUp must succeed before a client connects.
    // An idle time of 0 turns off weston's idle timeout, which could otherwise blank the output
    // during a slow run.
    explicit Compositor(const TestHome& home) : socket(QStringLiteral("tindrel-wayland")) {
        QProcessEnvironment environment = home.Environment();
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("weston"),
                      {QStringLiteral("--backend=headless-backend.so"),
                       QStringLiteral("--socket=") + socket, QStringLiteral("--idle-time=0")});
        path = home.RuntimeFolder() + QLatin1Char('/') + socket;
    }
    ~Compositor() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Polls for the socket for up to ten seconds, but stops as soon as weston has exited. The
    // second check for the file tells the two ways out of the wait apart.
    bool WaitUp() {
        return QTest::qWaitFor(
                   [this] {
                       return QFile::exists(path) || process.state() == QProcess::NotRunning;
                   },
                   10000) &&
               QFile::exists(path);
    }
    // Takes the output out of the process's buffer, so a second call returns only what came later.
    QString Log() { return QString::fromUtf8(process.readAll()); }

    const QString socket;

private:
    QString path;
    QProcess process;
};

// The program on the compositor, with the Wayland client library's log of every request.
class Client {
public:
    // Qt is told to use its Wayland plugin, and DISPLAY is removed so that no X server can stand
    // in. WAYLAND_DEBUG=client makes the library print its traffic to standard error, which the
    // merged channels put into the stream that WaitMapped reads.
    Client(const TestHome& home, const QString& socket, const QStringList& arguments) {
        QProcessEnvironment environment = home.Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
        environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        environment.remove(QStringLiteral("DISPLAY"));
        // The reminder rings: not into the sink or the bus that other tests watch meanwhile.
        environment.insert(QStringLiteral("PULSE_SERVER"),
                           QStringLiteral("unix:/nonexistent/tindrel-wayland-test/pulse"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=/nonexistent/tindrel-wayland-test/bus"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(home.AppFolder() + QStringLiteral("/tindrel"), arguments);
    }
    ~Client() {
        process.kill();
        process.waitForFinished();
    }
    // A top-level window with this title got its first configure acknowledged and a buffer.
    bool WaitMapped(const QString& title) {
        const QString titled = QStringLiteral("xdg_toplevel@\\d+\\.set_title\\(\"%1\"\\)")
                                   .arg(QRegularExpression::escape(title));
        // The three requests stand on separate log lines, so the dot must match newlines too.
        // Their order matters: xdg-shell lets a client attach a buffer only after it has
        // acknowledged the first configure, so an attach that follows the acknowledgement means
        // there is content to show.
        const QRegularExpression mapped(titled +
                                            QStringLiteral(".*ack_configure.*attach\\(wl_buffer@"),
                                        QRegularExpression::DotMatchesEverythingOption);
        return QTest::qWaitFor(
            [&] {
                // The requests may arrive over several polls, so output is gathered and the whole
                // log is matched again each time. Decoding it from the start also mends a Cyrillic
                // letter split between two reads.
                log += process.readAll();
                return mapped.match(QString::fromUtf8(log)).hasMatch();
            },
            WaitMs);
    }
    // Only the last 4000 bytes, to keep a failure message readable.
    QByteArray Log() const { return log.right(4000); }

private:
    QProcess process;
    QByteArray log;
};

// Writes a single alarm with handle 7, the number the "reminder" row passes to the program; the
// two must stay equal. The file is flushed and closed when the function returns, before the
// program starts.
void WriteAlarm(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Alarms>
    <Alarm name="Подъём" text="Доброе утро" state="2" month="0" day="0" time="06:45:00" handle="7" file=""/>
</Alarms>
)");
}
} // namespace

// The program runs natively on Wayland: its main window and a reminder map on a compositor.
class WaylandTest : public QObject {
    Q_OBJECT

private slots:
    // Without arguments the program should show its main window; with an alarm's handle, the
    // reminder for that alarm. The titles are the Russian ones.
    void windowsMap_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::newRow("main window") << QStringList{} << "Напоминания";
        QTest::newRow("reminder") << QStringList{"7"} << "Напоминание !!!";
    }
    void windowsMap() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty())
            QSKIP("no weston: scripts/deps.sh installs it");
        // The order of these objects matters: they are destroyed in reverse, so the client is
        // killed while its compositor still runs, and the home outlives both.
        TestHome home;
        home.Install(QStringLiteral("tindrel"));
        WriteAlarm(home.AppFolder() + QStringLiteral("/alarms.xml"));
        Compositor compositor(home);
        // A weston that cannot start says nothing about the program, so this skips, with the end
        // of weston's log as the reason.
        if (!compositor.WaitUp())
            QSKIP(qPrintable(QStringLiteral("weston's headless backend did not start: ") +
                             compositor.Log().right(800)));
        Client client(home, compositor.socket, arguments);
        QVERIFY2(client.WaitMapped(title), client.Log().constData());
    }
};

QTEST_GUILESS_MAIN(WaylandTest)
#include "WaylandTest.moc"
