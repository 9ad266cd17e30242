// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// A save replaces only a missing file or a regular file of this user, also through links; it
// never puts a file where a FIFO, a device, a folder or another user's file stands. The device is
// a node made in the test's own folder: no test replaces a file of the system.
class SaveTargetTest : public QObject {
    Q_OBJECT

    static constexpr uid_t OtherUid = 65534;

    static QByteArray Name(const QString& path) { return QFile::encodeName(path); }

    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    static mode_t TypeOf(const QString& path) {
        struct stat info {};
        return lstat(Name(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
    }

    static bool WriteOld(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("old") == 3;
    }

    // Makes `kind` at `path`: what the save then finds there, or where the link leads.
    static bool Make(const QString& kind, const QString& path) {
        const QByteArray name = Name(path);
        if (kind == QLatin1String("file"))
            return WriteOld(path);
        if (kind == QLatin1String("fifo"))
            return mkfifo(name.constData(), 0600) == 0;
        if (kind == QLatin1String("folder"))
            return mkdir(name.constData(), 0700) == 0;
        if (kind == QLatin1String("device")) // the null device's numbers, in our folder
            return mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        if (kind == QLatin1String("foreign"))
            return WriteOld(path) && chown(name.constData(), OtherUid, OtherUid) == 0;
        return kind == QLatin1String("nothing");
    }

private slots:
    void replacesOnlyARegularFileOfThisUser_data() {
        QTest::addColumn<QString>("target"); // what stands where the path or its links lead
        QTest::addColumn<int>("links");      // how many links lead from the path to it
        QTest::addColumn<int>("error");      // 0: the target now holds the new content
        QTest::newRow("missing") << "nothing" << 0 << 0;
        QTest::newRow("regular file") << "file" << 0 << 0;
        QTest::newRow("link to a regular file") << "file" << 1 << 0;
        QTest::newRow("two links to a regular file") << "file" << 2 << 0;
        QTest::newRow("dangling link") << "nothing" << 1 << ENOENT;
        QTest::newRow("FIFO") << "fifo" << 0 << EINVAL;
        QTest::newRow("link to a FIFO") << "fifo" << 1 << EINVAL;
        QTest::newRow("device") << "device" << 0 << EINVAL;
        QTest::newRow("link to a device") << "device" << 1 << EINVAL;
        QTest::newRow("folder") << "folder" << 0 << EISDIR;
        QTest::newRow("link to a folder") << "folder" << 1 << EISDIR;
        QTest::newRow("another user's file") << "foreign" << 0 << EPERM;
        QTest::newRow("link to another user's file") << "foreign" << 1 << EPERM;
    }
    void replacesOnlyARegularFileOfThisUser() {
        QFETCH(QString, target);
        QFETCH(int, links);
        QFETCH(int, error);
        if ((target == QLatin1String("device") || target == QLatin1String("foreign")) &&
            getuid() != 0)
            QSKIP("needs root to make a device node or a file of another user");
        QTemporaryDir saved, elsewhere;
        const QString end = elsewhere.filePath(QStringLiteral("target"));
        QVERIFY(Make(target, end));
        const mode_t type = TypeOf(end);
        QString path = end;
        for (int i = 0; i < links; ++i) {
            const QString link = saved.filePath(QStringLiteral("link%1").arg(i));
            QVERIFY(QFile::link(path, link));
            path = link;
        }

        QCOMPARE(WriteFileAtomically(path, "new"), error);

        QCOMPARE(TypeOf(path), links > 0 ? S_IFLNK : error == 0 ? S_IFREG : type);
        QCOMPARE(TypeOf(end), error == 0 ? S_IFREG : type);
        if (error == 0)
            QCOMPARE(Bytes(path), QByteArray("new"));
        else if (type == S_IFREG)
            QCOMPARE(Bytes(end), QByteArray("old"));
        for (const QTemporaryDir* folder : {&saved, &elsewhere})
            QCOMPARE(QDir(folder->path()).entryList({"*.new-*"}, QDir::AllEntries | QDir::Hidden),
                     QStringList());
    }
};

QTEST_GUILESS_MAIN(SaveTargetTest)
#include "SaveTargetTest.moc"
