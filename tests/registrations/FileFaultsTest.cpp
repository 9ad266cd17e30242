// SPDX-License-Identifier: GPL-3.0-or-later
#include "registrations/FileFaults.h"

#include "registrations/FileCalls.h"

#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Checks a layer of file calls that can be told to fail one chosen call. Each test arms a fault,
// makes calls through FileCalls and compares their results and errno with what was armed, then
// looks at the count and names that FileFaults kept. The arming is shared state outside the test
// object, so it is taken back after each test. Plain system calls do the setup and tidying, so
// that these are neither counted nor failed.
Q_DECLARE_METATYPE(FileFaults::Kind)

namespace {
// The call is counted from 1, among those that match both kind and name.
FileFaults::Arming Failing(std::size_t call, FileFaults::Kind kind = FileFaults::Kind::Any,
                           const std::string& name = std::string()) {
    FileFaults::Arming arming;
    arming.fail = call;
    arming.kind = kind;
    arming.name = name;
    return arming;
}
} // namespace

// The file layer fails the call a test names, once, with the errno a full disk or a failing
// device gives, and leaves every other call as the system makes it.
class FileFaultsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    int Folder() const { return ::open(qPrintable(dir.path()), O_RDONLY | O_DIRECTORY); }

    // Runs one call of `kind` on a fresh file "f" in the folder; answers its errno, 0 when it
    // succeeded.
    int CallOf(FileFaults::Kind kind, int folder) {
        using Kind = FileFaults::Kind;
        // Had this open gone through FileCalls, an armed open fault would strike here instead of
        // at "g" below.
        const int fd = ::openat(folder, "f", O_RDWR | O_CREAT | O_TRUNC, 0600);
        // The layer did not see the open, so it is told which name the descriptor stands for.
        FileFaults::Opened(fd, "f");
        char byte = 'x';
        int answer = 0;
        switch (kind) {
        case Kind::Open:
            answer = FileCalls::OpenAt(folder, "g", O_WRONLY | O_CREAT, 0600);
            if (answer >= 0)
                ::close(answer);
            break;
        case Kind::Read:
            // The file is empty, so a read that succeeds gives 0 bytes; only a negative answer
            // counts as failure.
            answer = int(FileCalls::Read(fd, &byte, 1));
            break;
        case Kind::Write:
            answer = int(FileCalls::Write(fd, &byte, 1));
            break;
        case Kind::Sync:
            answer = FileCalls::Sync(fd);
            break;
        case Kind::Close:
            // Returns at once, because even a failed close releases the descriptor and the close
            // at the end would be a second one.
            return FileCalls::Close(fd) == 0 ? 0 : errno;
        case Kind::Rename:
            answer = FileCalls::RenameAt(folder, "f", folder, "h");
            break;
        case Kind::Unlink:
            answer = FileCalls::UnlinkAt(folder, "f", 0);
            break;
        case Kind::Lock:
            answer = FileCalls::Lock(fd, LOCK_EX | LOCK_NB);
            break;
        default:
            break;
        }
        // Taken before the close below, which may overwrite errno.
        const int error = answer < 0 ? errno : 0;
        ::close(fd);
        return error;
    }

private slots:
    // Runs after every data row, also a failed one, so no fault reaches the next.
    void cleanup() { FileFaults::Disarm(); }

    void eachKindFailsAsADiskWould_data() {
        using Kind = FileFaults::Kind;
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("an open that creates") << Kind::Open << ENOSPC;
        QTest::newRow("read") << Kind::Read << EIO;
        QTest::newRow("write") << Kind::Write << ENOSPC;
        QTest::newRow("flush") << Kind::Sync << EIO;
        QTest::newRow("close") << Kind::Close << EIO;
        QTest::newRow("rename") << Kind::Rename << ENOSPC;
        QTest::newRow("unlink") << Kind::Unlink << EIO;
        QTest::newRow("lock") << Kind::Lock << ENOLCK;
    }
    void eachKindFailsAsADiskWould() {
        QFETCH(FileFaults::Kind, kind);
        QFETCH(int, error);
        const int folder = Folder();
        FileFaults::Arm(Failing(1, kind));
        QCOMPARE(CallOf(kind, folder), error);
        QVERIFY(FileFaults::Failed());
        QCOMPARE(FileFaults::CallNumber(1).kind, kind);
        // Once only: the same call again is the system's.
        QCOMPARE(CallOf(kind, folder), 0);
        ::close(folder);
    }

    // Counted from the arming, only the calls that match; a failed close still closes.
    void theNthMatchingCallFails() {
        const int folder = Folder();
        // Opening 1.ring is match 1, alarms.xml does not match, and closing 1.ring is match 2,
        // which fails.
        FileFaults::Arm(Failing(2, FileFaults::Kind::Any, "*.ring"));
        const int first = FileCalls::OpenAt(folder, "1.ring", O_WRONLY | O_CREAT, 0600);
        QVERIFY(first >= 0);
        const int other = FileCalls::OpenAt(folder, "alarms.xml", O_WRONLY | O_CREAT, 0600);
        QVERIFY(other >= 0);
        QCOMPARE(FileCalls::Close(first), -1);
        QCOMPARE(errno, EIO);
        // F_GETFD fails on a closed descriptor; asked before another open could reuse the number.
        QCOMPARE(::fcntl(first, F_GETFD), -1);
        QCOMPARE(FileFaults::Calls(), std::size_t(2));
        QCOMPARE(FileFaults::Describe(2), std::string("2 (close of 1.ring)"));
        QCOMPARE(FileCalls::Close(other), 0);
        QCOMPARE(FileFaults::Calls(), std::size_t(2));
        ::close(folder);
    }

    void disarmedCallsAreTheSystems() {
        const int folder = Folder();
        FileFaults::Arm(Failing(1));
        FileFaults::Disarm();
        QVERIFY(!FileFaults::Active());
        // Under the arming above, this write would have been the first call and failed.
        QCOMPARE(CallOf(FileFaults::Kind::Write, folder), 0);
        QVERIFY(!FileFaults::Failed());
        ::close(folder);
    }
};

QTEST_GUILESS_MAIN(FileFaultsTest)
#include "FileFaultsTest.moc"
