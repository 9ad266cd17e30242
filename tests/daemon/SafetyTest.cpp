// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"
#include "DaemonSandbox.h"
#include "registrations/RegistrationCodec.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Checks that the daemon refuses files and stores it should not trust, and says why in its log.
// Each test builds a throwaway DaemonSandbox, spoils one file or the store folder, runs a real
// DaemonProcess on it, and compares the log and the recorder's records with what its row expects.
// MakeDefect spoils a file before the daemon starts; fileSpoiledWhileWaiting spoils one after the
// daemon has read it. One bad file must not hold up its neighbours, whereas a bad store folder
// ends the daemon with status 1.
enum class Defect {
    GroupWritable,
    OtherWritable,
    ForeignOwner,
    Symlink,
    HardLink,
    Garbage,
    Empty,
    Truncated,
    Huge,
    NotAHandle,
    LaterFormat,
};

// Owned by no one who runs tests.
constexpr uid_t ForeignUid = 65534;
// Both the file's name and the handle encoded inside it, so in rows that use this name the two
// agree and only the chosen defect is wrong.
constexpr std::uint32_t BadHandle = 900001;

// The result converts to the const char* that system calls take; a temporary lives until the end
// of the full expression, so it can be passed straight to them.
QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// Sets mode 0600 whatever the umask, so a group or other write bit is there only when a later
// chmod adds it.
bool WriteFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

// The argument "bad" is the mark to look for: a record carrying it proves that the defective file
// was started.
QByteArray BadRegistration() {
    return QByteArray::fromStdString(
        RegistrationCodec::Encode({BadHandle, DaemonSandbox::RecorderAt("bad", 0)}));
}

// Makes the defective file; answers whether it could (only root may give a file away).
bool MakeDefect(DaemonSandbox& sandbox, Defect defect, const QString& path) {
    const QByteArray valid = BadRegistration();
    switch (defect) {
    case Defect::GroupWritable:
        // The chmod has to follow the write, which leaves the file at 0600.
        return WriteFile(path, valid) && ::chmod(Native(path), 0620) == 0;
    case Defect::OtherWritable:
        return WriteFile(path, valid) && ::chmod(Native(path), 0602) == 0;
    case Defect::ForeignOwner:
        return WriteFile(path, valid) && ::chown(Native(path), ForeignUid, ForeignUid) == 0;
    case Defect::Symlink: {
        const QString target = sandbox.Path(QStringLiteral("elsewhere"));
        // The target is a valid registration, so being a link is the only thing to object to.
        return WriteFile(target, valid) && QFile::link(target, path);
    }
    case Defect::HardLink:
        return WriteFile(path, valid) &&
               ::link(Native(path), Native(sandbox.Path(QStringLiteral("second-name")))) == 0;
    case Defect::Garbage:
        // The length is given because the bytes hold a NUL, where a plain C string would end after
        // 6 of the 17. The literal is split after \x7f because the E would otherwise be read as
        // another hex digit.
        return WriteFile(path, QByteArray("\x7f"
                                          "ELF\x01\x02\x00garbage\n\xff\xfe",
                                          17));
    case Defect::Empty:
        return WriteFile(path, QByteArray());
    case Defect::Truncated:
        return WriteFile(path, valid.left(valid.size() / 2));
    case Defect::Huge:
        return WriteFile(path, valid + QByteArray(10 * 1024 * 1024, 'x'));
    case Defect::NotAHandle:
        return WriteFile(path, valid);
    case Defect::LaterFormat:
        // Only the number in the header changes. The copy is needed because replace edits in place
        // and valid is const.
        return WriteFile(
            path, QByteArray(valid).replace("tindrel-registration 1", "tindrel-registration 4"));
    }
    return false;
}
} // namespace

// Lets a Defect travel through a QVariant in the test table. It must stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Defect)

class DaemonSafetyTest : public QObject {
    Q_OBJECT

private slots:
    void badFileBesideGoodOnes_data();
    void badFileBesideGoodOnes();
    void unsafeStoreStartsNothing_data();
    void unsafeStoreStartsNothing();
    void fileSpoiledWhileWaiting_data();
    void fileSpoiledWhileWaiting();
};

void DaemonSafetyTest::badFileBesideGoodOnes_data() {
    QTest::addColumn<Defect>("defect");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");

    const QString bad = QString::number(BadHandle);
    QTest::newRow("group-writable")
        << Defect::GroupWritable << bad << "refused: writable by group or others (mode 0620)";
    QTest::newRow("other-writable")
        << Defect::OtherWritable << bad << "refused: writable by group or others (mode 0602)";
    QTest::newRow("another user's") << Defect::ForeignOwner << bad << "refused: owned by uid 65534";
    QTest::newRow("symbolic link") << Defect::Symlink << bad << "refused: is a symbolic link";
    QTest::newRow("two links") << Defect::HardLink << bad << "refused: has 2 hard links";
    QTest::newRow("garbage") << Defect::Garbage << bad << "skipped: corrupt: holds a NUL byte";
    QTest::newRow("empty") << Defect::Empty << bad << "skipped: truncated";
    // Only the prefix is compared, as the reason depends on where the cut at half the size falls.
    QTest::newRow("truncated") << Defect::Truncated << bad << "skipped: ";
    // The filler alone is 10 * 1024 * 1024 = 10485760 bytes, and the registration's own size comes
    // on top. The prefix 10485 holds while that size is at most 239 bytes, a total of 10485999.
    QTest::newRow("10 MB") << Defect::Huge << bad << "skipped: too large (10485";
    QTest::newRow("not a handle") << Defect::NotAHandle << "notes.txt"
                                  << "ignored: its name is not a handle";
    const QString later = "skipped: written in a later format (\"tindrel-registration 4\")";
    QTest::newRow("later format") << Defect::LaterFormat << bad << later;
    QTest::newRow("ring record of a later format")
        << Defect::LaterFormat << bad + QStringLiteral(".ring") << later;
}

void DaemonSafetyTest::badFileBesideGoodOnes() {
    QFETCH(Defect, defect);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    DaemonSandbox sandbox;
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("good before", -1));
    const QString path = sandbox.StoreFolder() + QLatin1Char('/') + fileName;
    if (!MakeDefect(sandbox, defect, path))
        QSKIP("this defect cannot be made here (giving a file away needs root)");
    // Created after the bad file, as the other was before it, so good registrations lie on both
    // sides of it in order of creation.
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("good after", 0));

    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    // Two records alone do not prove that the right two ran, so the arguments are checked once the
    // daemon has stopped.
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(2), DaemonProcess::WaitMs);
    QVERIFY2(daemon.WaitForLog(path + QStringLiteral(": ") + message), qPrintable(daemon.Log()));
    daemon.Stop();

    for (const RecordedStart& record : sandbox.Records())
        QVERIFY(record.arguments != std::vector<std::string>{"bad"});
    QCOMPARE(daemon.CountInLog(QStringLiteral("started registration")), 2);
    // Left in place for the user to look at, and named by --list.
    QVERIFY(QFileInfo(path).exists() || QFileInfo(path).isSymLink());
    QProcess list;
    list.setProcessEnvironment(sandbox.Environment());
    list.start(DaemonSandbox::Daemon(), {QStringLiteral("--list")});
    QVERIFY(list.waitForFinished(DaemonProcess::WaitMs));
    QVERIFY(QString::fromUtf8(list.readAllStandardError()).contains(path));
}

void DaemonSafetyTest::unsafeStoreStartsNothing_data() {
    QTest::addColumn<QString>("defect");
    QTest::addColumn<QString>("message");

    QTest::newRow("group-writable") << "0770"
                                    << "writable by group or others (mode 0770)";
    QTest::newRow("other-writable") << "0703"
                                    << "writable by group or others (mode 0703)";
    QTest::newRow("another user's") << "owner"
                                    << "owned by uid 65534";
    QTest::newRow("symbolic link") << "symlink"
                                   << "is a symbolic link";
}

void DaemonSafetyTest::unsafeStoreStartsNothing() {
    QFETCH(QString, defect);
    QFETCH(QString, message);
    DaemonSandbox sandbox;
    // Created while the store is still sound and already due, so a daemon that accepted the
    // spoiled store would have something to start.
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("must not start", -1));
    const QByteArray store = Native(sandbox.StoreFolder());
    if (defect == QLatin1String("owner")) {
        if (::chown(store, ForeignUid, ForeignUid) != 0)
            QSKIP("giving the folder away needs root");
    } else if (defect == QLatin1String("symlink")) {
        const QString real = sandbox.Path(QStringLiteral("real-store"));
        // The real folder keeps its contents and is reachable through the link, so a daemon that
        // followed it would find the registration.
        QVERIFY(QDir().rename(sandbox.StoreFolder(), real));
        QVERIFY(QFile::link(real, sandbox.StoreFolder()));
    } else {
        // The row's text is read as octal: "0770" gives rwx for owner and group.
        QVERIFY(::chmod(store, mode_t(defect.toUInt(nullptr, 8))) == 0);
    }

    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(!daemon.Start());
    QCOMPARE(daemon.WaitForEnd(), 1);

    QVERIFY2(daemon.Log().contains(sandbox.StoreFolder() + QStringLiteral(": ") + message),
             qPrintable(daemon.Log()));
    QCOMPARE(sandbox.RecordCount(), std::size_t(0));
    QVERIFY(!daemon.Log().contains(QStringLiteral("started registration")));
}

void DaemonSafetyTest::fileSpoiledWhileWaiting_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");

    QTest::newRow("second link") << "link"
                                 << "refused: has 2 hard links";
    QTest::newRow("made writable by others") << "chmod"
                                             << "refused: writable by group or others";
    // The complaint is about the folder, so it is looked for after the store's path, without
    // "refused: ".
    QTest::newRow("store made writable by others") << "store"
                                                   << "writable by group or others";
}

void DaemonSafetyTest::fileSpoiledWhileWaiting() {
    QFETCH(QString, change);
    QFETCH(QString, message);
    DaemonSandbox sandbox;
    DaemonProcess daemon(DaemonSandbox::Daemon(), sandbox.Environment(), sandbox.NewLog());
    QVERIFY(daemon.Start());
    const std::uint32_t spoiled = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("spoiled", 3));
    sandbox.CreateOrFail(DaemonSandbox::RecorderAt("later one", 4));
    // Waits until the daemon has logged this registration, so the change below comes after a sound
    // file was read and not before its first reading.
    QVERIFY(daemon.WaitForLog(QStringLiteral("registration %1 at").arg(spoiled)));
    const QString path = sandbox.StoreFolder() + QLatin1Char('/') + QString::number(spoiled);

    if (change == QLatin1String("link"))
        QVERIFY(::link(Native(path), Native(sandbox.Path(QStringLiteral("second-name")))) == 0);
    else if (change == QLatin1String("chmod"))
        QVERIFY(::chmod(Native(path), 0666) == 0);
    else
        QVERIFY(::chmod(Native(sandbox.StoreFolder()), 0777) == 0);

    if (change == QLatin1String("store")) {
        QCOMPARE(daemon.WaitForEnd(), 1);
        QVERIFY2(daemon.Log().contains(sandbox.StoreFolder() + QStringLiteral(": ") + message),
                 qPrintable(daemon.Log()));
        QCOMPARE(sandbox.RecordCount(), std::size_t(0));
        return;
    }
    QVERIFY2(daemon.WaitForLog(path + QStringLiteral(": ") + message), qPrintable(daemon.Log()));
    // The later one is due a second after the spoiled one, so once its record appears the spoiled
    // one's time has passed too.
    QTRY_COMPARE_WITH_TIMEOUT(sandbox.RecordCount(), std::size_t(1), DaemonProcess::WaitMs);
    daemon.Stop();
    QCOMPARE(sandbox.Records()[0].arguments, std::vector<std::string>{"later one"});
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(DaemonSafetyTest)
#include "SafetyTest.moc"
