// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "storage/AlarmFile.h"
#include "storage/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/mount.h>

// Saves onto a file system that cannot take them: each reports the failure and its reason, and
// the old file stays byte for byte. A small tmpfs of our own stands for the full disk.
class FullDiskTest : public QObject {
    Q_OBJECT

    const PinnedClock clock;
    // Serves as the mount point. Each test gets a fresh, empty tmpfs over it, so no file carries
    // over from one test to the next.
    QTemporaryDir dir;
    // Tells cleanup whether init got its mount, so that it never unmounts something it did not
    // mount.
    bool mounted = false;

    QString PathOf(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Names count from 0 and handles from 1. Tables of different length give different bytes, so a
    // file that was wrongly replaced shows up in the comparison.
    static AlarmTable TableOf(int count) {
        AlarmTable table;
        for (int i = 0; i < count; ++i) {
            Alarm alarm{PinnedClock()};
            alarm.name = QStringLiteral("alarm %1").arg(i);
            alarm.handle = quint32(i + 1);
            table.Append(alarm);
        }
        return table;
    }

    // The fallback text differs from any saved XML, so a file lost during a failed save does not
    // compare equal to its old content.
    static QByteArray ContentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    // Takes every block left, so that the next write of any size fails.
    void Fill() {
        QFile filler(PathOf("filler"));
        // Unbuffered, so each write reaches the file system and its result tells at once whether
        // there is room. The file stays in place after closing and keeps the space taken until
        // cleanup.
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // Single bytes use up whatever a short block write may have left.
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }

    // Changes the flags of the existing mount and keeps its files: MS_RDONLY makes it read-only,
    // and 0 makes it writable again.
    void Remount(unsigned long flags) {
        QCOMPARE(mount("tindrel-test", QFile::encodeName(dir.path()).constData(), "tmpfs",
                       MS_REMOUNT | flags, "size=256k"),
                 0);
    }

private slots:
    // Mounting needs privileges, so a failure skips the test instead of failing it.
    void init() {
        if (mount("tindrel-test", QFile::encodeName(dir.path()).constData(), "tmpfs", 0,
                  "size=256k,mode=0700") != 0)
            QSKIP(qPrintable(QStringLiteral("cannot mount a small tmpfs to fill (%1); needs "
                                            "root or CAP_SYS_ADMIN")
                                 .arg(QString::fromLocal8Bit(strerror(errno)))));
        mounted = true;
    }

    // MNT_DETACH takes the mount away even while a file on it is still open. It has to be gone
    // before the temporary folder is deleted, as a mount point cannot be removed.
    void cleanup() {
        if (mounted)
            QCOMPARE(umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH), 0);
        mounted = false;
    }

    // 3 alarms stay within the 16 KiB a buffered writer holds back; 400 go past it.
    void alarmSaveOnAFullDiskFails_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("below the write buffer") << 3;
        QTest::newRow("above the write buffer") << 400;
    }
    // The old file must be saved and read before Fill, since nothing can be written afterwards.
    // With 3 alarms the lack of space shows only when the buffer is flushed, with 400 already
    // during the writing; both must be reported.
    void alarmSaveOnAFullDiskFails() {
        QFETCH(int, count);
        const QString path = PathOf("alarms.xml");
        XmlDocument document;
        QVERIFY(SaveAlarms(document, path, TableOf(2)));
        const QByteArray old = ContentOf(path);
        Fill();

        QVERIFY(!SaveAlarms(document, path, TableOf(count)));
        QCOMPARE(document.SaveError(), ENOSPC);
        QCOMPARE(ContentOf(path), old);
        // A half-written temporary file must not stay behind, as it would hold space on a disk
        // that has none.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"alarms.xml", "filler"}));
        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, path, loaded, clock));
        QCOMPARE(loaded.Count(), 2);
    }

    void settingsSaveOnAFullDiskFails() {
        const QString path = PathOf("settings.xml");
        XmlDocument document;
        QVERIFY(SaveSettings(document, path, Settings()));
        const QByteArray old = ContentOf(path);
        Fill();
        Settings changed;
        // A changed value, so that a save that got through would alter the bytes.
        changed.countSec = 999;
        QVERIFY(!SaveSettings(document, path, changed));
        QCOMPARE(document.SaveError(), ENOSPC);
        QCOMPARE(ContentOf(path), old);
    }

    // The same save is tried again once the mount is writable, which shows that the failure
    // neither blocks later saves nor leaves its error code standing.
    void saveOnAReadOnlyFileSystemSaysSo() {
        const QString path = PathOf("alarms.xml");
        XmlDocument document;
        QVERIFY(SaveAlarms(document, path, TableOf(2)));
        const QByteArray old = ContentOf(path);
        Remount(MS_RDONLY);
        QVERIFY(!SaveAlarms(document, path, TableOf(5)));
        QCOMPARE(document.SaveError(), EROFS);
        QCOMPARE(ContentOf(path), old);
        Remount(0);
        QVERIFY(SaveAlarms(document, path, TableOf(5)));
        QCOMPARE(document.SaveError(), 0);
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "FullDiskTest.moc"
