// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceChannel.h"

#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Serves as both user and group id of the processes that act as another user.
constexpr uid_t OtherUid = 65534;
}

// A process of another user listening on `socketPath`, counting who connects until asked.
class OtherUsersListener {
public:
    // Two pipes link the processes: the child writes a byte to `ready` once it listens, and the
    // parent closes `stop` to end it. If a pipe cannot be made, `child` stays 0 and Ready()
    // answers false.
    explicit OtherUsersListener(const QString& socketPath) {
        if (pipe(ready) != 0 || pipe(stop) != 0)
            return;
        child = fork();
        // The child is a copy of the whole test process. _exit ends it without running the
        // parent's destructors and exit handlers, which would remove the shared temporary folder;
        // Listen's result becomes the exit status.
        if (child == 0)
            _exit(Listen(socketPath));
        // With the parent's write end closed, the read in Ready() ends with 0 bytes if the child
        // exits early, instead of blocking for good.
        close(ready[1]);
        close(stop[0]);
    }
    // Ends and reaps the child when a failed check leaves the test early. After Connections() has
    // run, `child` is 0 and nothing is waited for twice.
    ~OtherUsersListener() {
        if (child > 0)
            Connections();
    }

    bool Ready() {
        char byte = 0;
        return child > 0 && read(ready[0], &byte, 1) == 1;
    }
    // Ends the listener and answers how many connected, or -1 when it failed.
    int Connections() {
        // This is the last open write end of the pipe, since the child closed its own copy, so the
        // child's poll sees a hangup and its loop ends.
        close(stop[1]);
        int status = 0;
        waitpid(child, &status, 0);
        child = 0;
        // The exit status carries the count: values below 100 are connections, 101 to 103 are
        // Listen's failures. A child killed by a signal also gives -1.
        return WIFEXITED(status) && WEXITSTATUS(status) < 100 ? WEXITSTATUS(status) : -1;
    }

private:
    int Listen(const QString& socketPath) {
        close(ready[0]);
        // If the child kept this write end, the parent's close would cause no hangup and the child
        // would wait forever.
        close(stop[1]);
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (setgid(OtherUid) != 0 || setuid(OtherUid) != 0)
            return 101;
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(),
                 sizeof address.sun_path);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd, 8) != 0)
            return 102;
        // bind() creates the file under the umask; opening it up means a count of zero does not
        // come from the socket's mode turning callers away.
        chmod(address.sun_path, 0777);
        // Sent only after listen() succeeded, so whoever reads the byte can count on connections
        // being accepted or queued.
        if (write(ready[1], "r", 1) != 1)
            return 103;
        int connections = 0;
        pollfd watched[] = {{fd, POLLIN, 0}, {stop[0], POLLIN, 0}};
        while (poll(watched, 2, -1) > 0 && !(watched[1].revents & (POLLIN | POLLHUP))) {
            const int peer = accept(fd, nullptr, nullptr);
            if (peer >= 0) {
                ++connections;
                close(peer);
            }
        }
        return connections;
    }

    int ready[2] = {-1, -1};
    int stop[2] = {-1, -1};
    pid_t child = 0;
};

// Each test uses its own subfolder, so that sockets of one do not show up in another. Several
// channels on the same folder stand for several instances of the program: one listens, the others
// ask whether it runs and send to it. The two tests with a foreign user need root and are skipped
// otherwise.
class InstanceChannelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // qgetenv gives a null array for an unset variable and a non-null one for a variable set to
    // nothing, so both states are restored as they were.
    static void RestoreEnvironment(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    // The trailing slash lets tests append "main", the socket's name, directly; where the bare
    // path is needed they chop it off again.
    QString Folder(const char* name) const { return dir.filePath(QLatin1String(name)) + '/'; }

    // A socket file whose server is gone, as a crashed instance leaves it.
    static void LeaveStaleSocket(const QString& path) {
        // Closing a bound socket does not remove its file, so what remains is a path on which
        // nobody listens.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        QCOMPARE(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }

private slots:
    void messagesReachTheMainInstance() {
        InstanceChannel main(Folder("a"));
        QVERIFY(!main.MainInstanceRuns());
        QVERIFY(main.Listen());
        QSignalSpy front(&main, &InstanceChannel::FrontRequested);
        QSignalSpy changed(&main, &InstanceChannel::AlarmsChanged);

        InstanceChannel other(Folder("a"));
        QVERIFY(other.MainInstanceRuns());
        QVERIFY(other.Send(InstanceChannel::Message::AlarmsChanged));
        QVERIFY(other.Send(InstanceChannel::Message::Front));
        // The signals need the event loop of this same thread, so the test polls for them instead
        // of comparing at once.
        QTRY_COMPARE(changed.count(), 1);
        QTRY_COMPARE(front.count(), 1);

        // A reminder's front leaves the keyboard where it is.
        QSignalSpy forward(&main, &InstanceChannel::FrontWithoutFocusRequested);
        InstanceChannel reminder(Folder("a"));
        reminder.SetFrontTakesFocus(false);
        QVERIFY(reminder.Send(InstanceChannel::Message::Front));
        QVERIFY(reminder.Send(InstanceChannel::Message::AlarmsChanged));
        QTRY_COMPARE(forward.count(), 1);
        // The second change was sent after the reminder's front request. With both received,
        // `front` still at 1 shows that the request went to the other signal only.
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(front.count(), 1);

        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(Folder("a")).constData(), &info), 0);
        // The test did not make this folder; the channel did, and it must be closed to group and
        // others.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    void noMainInstanceTakesNothing() {
        InstanceChannel lonely(Folder("b"));
        QVERIFY(!lonely.Send(InstanceChannel::Message::Front));
    }

    void staleSocketDoesNotBlockANewMainInstance() {
        QVERIFY(QDir().mkpath(Folder("c")));
        // mkpath leaves the mode to the umask, and a folder open to others is refused. Narrowing
        // it to 0700 makes the stale socket the only obstacle.
        QFile::setPermissions(Folder("c"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        LeaveStaleSocket(Folder("c") + "main");
        InstanceChannel main(Folder("c"));
        QVERIFY(!main.MainInstanceRuns());
        QVERIFY(main.Listen());
        // A third channel reaching the socket proves that the stale file was replaced by a live
        // one, beyond Listen() reporting success.
        QVERIFY(InstanceChannel(Folder("c")).MainInstanceRuns());
    }

    void secondListenerDoesNotTakeOver() {
        InstanceChannel first(Folder("d"));
        QVERIFY(first.Listen());
        InstanceChannel second(Folder("d"));
        QVERIFY(!second.Listen());
        // The failed attempt must not have removed or replaced the first listener's socket, so a
        // message still gets through.
        QVERIFY(InstanceChannel(Folder("d")).Send(InstanceChannel::Message::Front));
    }

    void folderOpenToOthersIsRefused() {
        QVERIFY(QDir().mkpath(Folder("e")));
        QVERIFY(chmod(QFile::encodeName(Folder("e")).constData(), 0777) == 0);
        InstanceChannel main(Folder("e"));
        QVERIFY(!main.Listen());
    }

    // `setup` is an octal mode for a real folder, or "link" or "file" for something else standing
    // at that path.
    void folderFailingTheCheckIsNotUsed_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("setup");
        QTest::newRow("group may enter") << Folder("g1") << "0750";
        QTest::newRow("owner may not enter") << Folder("g2") << "0600";
        QTest::newRow("a link to a private folder") << Folder("g3") << "link";
        QTest::newRow("a file") << Folder("g4") << "file";
    }
    void folderFailingTheCheckIsNotUsed() {
        QFETCH(QString, folder);
        QFETCH(QString, setup);
        // Without the final slash the path names the link itself; with it, the system would look
        // for a folder behind the name.
        const QByteArray path = QFile::encodeName(folder.chopped(1));
        if (setup == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(Folder("g3-target")));
            // The target would pass the check by itself, so the refusal must come from the link.
            QVERIFY(chmod(QFile::encodeName(Folder("g3-target")).constData(), 0700) == 0);
            QVERIFY(symlink(QFile::encodeName(Folder("g3-target").chopped(1)).constData(),
                            path.constData()) == 0);
        } else if (setup == QLatin1String("file")) {
            QFile file(folder.chopped(1));
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(chmod(path.constData(), mode_t(setup.toUInt(nullptr, 8))) == 0);
        }
        // An expected message that does not arrive fails the test, so the refusal has to be logged
        // as well.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing the instance folder"));
        InstanceChannel channel(folder);
        QVERIFY(!channel.MainInstanceRuns());
        QVERIFY(!channel.Send(InstanceChannel::Message::Front));
        QVERIFY(!channel.Listen());
    }

    // Without a runtime folder, another user may have made tindrel-<uid> in the temporary folder
    // first, as earlier versions used it, and listen there: the channel lives in our home
    // instead, works, and that listener hears nothing of ours.
    void aTakenTemporaryFolderLeavesTheChannelWorking() {
        if (getuid() != 0)
            QSKIP("needs root to act as another user");
        const QString temporary = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temporary));
        // World-writable with the sticky bit, as /tmp usually is, so another user can create the
        // folder first.
        QVERIFY(chmod(QFile::encodeName(temporary).constData(), 01777) == 0);
        // QTemporaryDir makes its folder for the owner only; the other user has to pass through it
        // to reach the one inside.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        const QString taken = temporary + QStringLiteral("/tindrel-%1/").arg(getuid());
        if (QProcess::execute(QStringLiteral("setpriv"),
                              {"--reuid=65534", "--regid=65534", "--clear-groups", "mkdir", "-m",
                               "0700", taken}) != 0)
            QSKIP("setpriv cannot run a command as uid 65534 here");
        OtherUsersListener listener(taken + "main");
        QVERIFY(listener.Ready());

        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        const QByteArray savedHome = qgetenv("HOME");
        // With neither XDG variable set, the default has to be derived from HOME. TMPDIR points to
        // the prepared folder, so a choice based on it would land in the taken one.
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_STATE_HOME");
        qputenv("TMPDIR", QFile::encodeName(temporary));
        qputenv("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
        const QString folder = InstanceChannel::DefaultFolder();
        // Restored before the first comparison, since a failing one returns at once and would
        // leave the changed environment to later tests.
        RestoreEnvironment("XDG_RUNTIME_DIR", savedRuntime);
        RestoreEnvironment("XDG_STATE_HOME", savedState);
        RestoreEnvironment("TMPDIR", savedTemp);
        RestoreEnvironment("HOME", savedHome);
        QCOMPARE(folder, dir.filePath(QStringLiteral("home/.local/state/tindrel/instance/")));

        InstanceChannel main(folder);
        QVERIFY(!main.MainInstanceRuns());
        QVERIFY(main.Listen());
        QSignalSpy front(&main, &InstanceChannel::FrontRequested);
        InstanceChannel other(folder);
        QVERIFY(other.MainInstanceRuns());
        QVERIFY(other.Send(InstanceChannel::Message::Front));
        QTRY_COMPARE(front.count(), 1);
        // Asked only after a full exchange on our channel, so a connection made to the foreign
        // socket along the way would be in the count.
        QCOMPARE(listener.Connections(), 0);
    }

    // A peer sending more than any message holds is dropped with what it sent, before the main
    // instance buffers it; the channel goes on for the next peer.
    void aLineLongerThanAnyMessageDropsThePeer_data() {
        QTest::addColumn<QByteArray>("sent");
        // 8 << 20 is 8388608 bytes. As no newline ever comes, the limit must act on unfinished
        // input, not on complete lines.
        QTest::newRow("8 MiB without a newline") << QByteArray(8 << 20, 'x');
        // The valid message after the long line must be discarded with it, or `front` would reach
        // 1.
        QTest::newRow("a long line, then a message") << QByteArray(100, 'x') + "\nfront\n";
        // 5 + 80 = 85 characters before the newline: trimming the blanks first would turn this
        // into a valid message.
        QTest::newRow("a message longer by its tail")
            << QByteArray("front") + QByteArray(80, ' ') + "\n";
    }
    void aLineLongerThanAnyMessageDropsThePeer() {
        QFETCH(QByteArray, sent);
        InstanceChannel main(Folder("long"));
        QVERIFY(main.Listen());
        QSignalSpy front(&main, &InstanceChannel::FrontRequested);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("longer than any message"));
        QLocalSocket peer;
        peer.connectToServer(Folder("long") + "main");
        QVERIFY(peer.waitForConnected(1000));
        peer.write(sent);
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QVERIFY(InstanceChannel(Folder("long")).Send(InstanceChannel::Message::AlarmsChanged));
        QSignalSpy changed(&main, &InstanceChannel::AlarmsChanged);
        QTRY_COMPARE(changed.count(), 1);
        // The later message has arrived by now, so a front request taken from the dropped peer
        // would have been counted.
        QCOMPARE(front.count(), 0);
    }

    void anotherUserCannotRaiseTheWindow() {
        if (getuid() != 0)
            QSKIP("needs root to act as another user");
        InstanceChannel main(Folder("f"));
        QVERIFY(main.Listen());
        QSignalSpy front(&main, &InstanceChannel::FrontRequested);
        // Lets the child through the outer temporary folder, so that what stops it is the
        // channel's own protection.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            // The exit status tells the cases apart: 0 for a refused message, 1 for one that was
            // sent, 3 when the user could not be switched.
            _exit(InstanceChannel(Folder("f")).Send(InstanceChannel::Message::Front) ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        QCOMPARE(WEXITSTATUS(status), 0);
        // Ours goes after the other user's, so once it has come the other one would have too.
        QSignalSpy changed(&main, &InstanceChannel::AlarmsChanged);
        QVERIFY(InstanceChannel(Folder("f")).Send(InstanceChannel::Message::AlarmsChanged));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(front.count(), 0);
    }
};

QTEST_GUILESS_MAIN(InstanceChannelTest)
#include "InstanceChannelTest.moc"
