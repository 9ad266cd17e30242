#include "platform/InstanceChannel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

class InstanceChannelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString Folder(const char* name) const { return dir.filePath(QLatin1String(name)) + '/'; }

    // A socket file whose server is gone, as a crashed instance leaves it.
    static void LeaveStaleSocket(const QString& path) {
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
        QTRY_COMPARE(changed.count(), 1);
        QTRY_COMPARE(front.count(), 1);

        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(Folder("a")).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }

    void noMainInstanceTakesNothing() {
        InstanceChannel lonely(Folder("b"));
        QVERIFY(!lonely.Send(InstanceChannel::Message::Front));
    }

    void staleSocketDoesNotBlockANewMainInstance() {
        QVERIFY(QDir().mkpath(Folder("c")));
        QFile::setPermissions(Folder("c"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
        LeaveStaleSocket(Folder("c") + "main");
        InstanceChannel main(Folder("c"));
        QVERIFY(!main.MainInstanceRuns());
        QVERIFY(main.Listen());
        QVERIFY(InstanceChannel(Folder("c")).MainInstanceRuns());
    }

    void secondListenerDoesNotTakeOver() {
        InstanceChannel first(Folder("d"));
        QVERIFY(first.Listen());
        InstanceChannel second(Folder("d"));
        QVERIFY(!second.Listen());
        QVERIFY(InstanceChannel(Folder("d")).Send(InstanceChannel::Message::Front));
    }

    void folderOpenToOthersIsRefused() {
        QVERIFY(QDir().mkpath(Folder("e")));
        QVERIFY(chmod(QFile::encodeName(Folder("e")).constData(), 0777) == 0);
        InstanceChannel main(Folder("e"));
        QVERIFY(!main.Listen());
    }

    void anotherUserCannotRaiseTheWindow() {
        if (getuid() != 0)
            QSKIP("needs root to act as another user");
        InstanceChannel main(Folder("f"));
        QVERIFY(main.Listen());
        QSignalSpy front(&main, &InstanceChannel::FrontRequested);
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            _exit(InstanceChannel(Folder("f")).Send(InstanceChannel::Message::Front) ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        QCOMPARE(WEXITSTATUS(status), 0);
        QTest::qWait(200);
        QCOMPARE(front.count(), 0);
    }
};

QTEST_GUILESS_MAIN(InstanceChannelTest)
#include "InstanceChannelTest.moc"
