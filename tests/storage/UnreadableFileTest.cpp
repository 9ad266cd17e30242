// SPDX-License-Identifier: GPL-3.0-or-later
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "storage/AlarmFile.h"
#include "storage/SettingsFile.h"
#include "storage/UnreadableCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Every well-formed file loads in whatever encoding it names; every other one that stands there
// is told apart from a missing file, with a reason the user can read, and can be kept as it is.
class UnreadableFileTest : public QObject {
    Q_OBJECT

    const PinnedClock clock{DateTime::FromFields(2026, 12, 26, 3, 4, 5)};
    // Shared by all the test functions, so file names must not clash between them: QFile::copy
    // refuses to replace a file that exists.
    QTemporaryDir dir;
    XmlDocument document;

    // QFINDTESTDATA gives an empty string when the file is not found, which the existence check in
    // the load test turns into a failure.
    static QString Fixture(const QString& name) {
        return QFINDTESTDATA(QStringLiteral("../data/encodings/") + name);
    }

    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    // The counts are compared first so that the indexes stay in range. A failed QCOMPARE marks the
    // test as failed but returns from this helper only, and the caller goes on.
    static void CompareTables(const AlarmTable& actual, const AlarmTable& expected) {
        QCOMPARE(actual.Count(), expected.Count());
        for (int i = 0; i < expected.Count(); ++i) {
            QCOMPARE(actual[i].name, expected[i].name);
            QCOMPARE(actual[i].text, expected[i].text);
            QCOMPARE(actual[i].state, expected[i].state);
            QCOMPARE(actual[i].month, expected[i].month);
            QCOMPARE(actual[i].day, expected[i].day);
            QCOMPARE(actual[i].time, expected[i].time);
            QCOMPARE(actual[i].handle, expected[i].handle);
            QCOMPARE(actual[i].file, expected[i].file);
        }
    }

    // What stands at `kind` in the temporary folder: one of the files the fixtures cannot hold.
    QString Made(const QString& kind) {
        // The kind is also the file name, so a second call with the same kind finds the entry
        // already there; mkfifo and mkdir then fail without effect and the path is still right.
        const QString path = dir.filePath(kind);
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("fifo"))
            mkfifo(name.constData(), 0600);
        else if (kind == QLatin1String("folder"))
            mkdir(name.constData(), 0700);
        else if (kind == QLatin1String("over-16-MiB")) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("<Alarms>");
            // One byte over the limit, 16777217 bytes, so the row tests the boundary itself.
            file.resize(16 * 1024 * 1024 + 1); // sparse: costs no disk
        }
        return path;
    }

private slots:
    void loadsLikeItsUtf8TwinOrSaysWhy_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason"); // empty: loads as utf-8.xml does
        // A DOCTYPE alone, even one with an external reference, is expected to load; the row with
        // an entity below is refused for its internal subset.
        for (const char* name :
             {"utf-8-bom.xml", "windows-1251.xml", "koi8-r.xml", "iso-8859-5.xml", "utf-16le.xml",
              "utf-16be.xml", "utf-16le-bom.xml", "utf-16be-bom.xml", "utf-16le-undeclared.xml",
              "utf-32le.xml", "utf-32be-bom.xml", "doctype.xml", "doctype-external.xml"})
            QTest::newRow(name) << Fixture(QLatin1String(name)) << QString();
        QTest::newRow("DOCTYPE with an entity")
            << Fixture("doctype-entity.xml") << "внутренним подмножеством";
        QTest::newRow("cut in the middle") << Fixture("cut.xml") << "файл обрезан";
        QTest::newRow("not XML") << Fixture("not-xml.txt") << "XML: строка 1";
        QTest::newRow("unknown encoding")
            << Fixture("unknown-encoding.xml") << "кодировка x-tindrel-none не поддерживается";
        QTest::newRow("bytes not of the encoding")
            << Fixture("wrong-bytes.xml") << "файл не в кодировке US-ASCII: байт 66";
        QTest::newRow("over 16 MiB") << Made("over-16-MiB") << "файл больше 16 МиБ";
        QTest::newRow("FIFO") << Made("fifo") << "это не обычный файл";
        QTest::newRow("folder") << Made("folder") << "на его месте папка";
    }
    void loadsLikeItsUtf8TwinOrSaysWhy() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Holds for the FIFO and the folder too, and keeps a fixture that was not found from
        // passing as an unreadable file.
        QVERIFY(QFileInfo::exists(path));
        AlarmTable twin;
        QVERIFY(LoadAlarms(document, Fixture("utf-8.xml"), twin, clock));
        QCOMPARE(twin.Count(), 2);
        // The twin is checked against literal text first, since two tables decoded wrongly in the
        // same way would still compare equal. The second string also covers escaped markup
        // characters.
        QCOMPARE(twin[0].name, QStringLiteral("Подъём"));
        QCOMPARE(twin[0].text, QStringLiteral("Ёлка & \"ёж\" - <Щука>"));

        AlarmTable loaded;
        const bool loads = LoadAlarms(document, path, loaded, clock);
        // Copied now because the settings load below goes through the same document and replaces
        // its problem.
        const ReadProblem alarmsProblem = document.LoadProblem();
        Settings settings;
        // Neither the default nor a value in the fixtures' expected result, so it tells the
        // outcomes apart: a load that succeeds turns 7 into 60, and one that fails must leave 7.
        settings.countSec = 7;
        QCOMPARE(LoadSettings(document, path, settings), loads);
        QCOMPARE(document.LoadProblem().reason, alarmsProblem.reason);
        if (reason.isEmpty()) {
            QVERIFY2(loads, qPrintable(alarmsProblem.reason));
            QCOMPARE(alarmsProblem.kind, ReadProblem::Kind::None);
            CompareTables(loaded, twin);
            QCOMPARE(settings.countSec, quint16(60)); // no attributes of its own: the defaults
            return;
        }
        QVERIFY(!loads);
        // A refused file must leave nothing half loaded in the table.
        QCOMPARE(loaded.Count(), 0);
        QCOMPARE(settings.countSec, quint16(7));
        QCOMPARE(alarmsProblem.kind, ReadProblem::Kind::Unreadable);
        QVERIFY2(alarmsProblem.reason.contains(reason), qPrintable(alarmsProblem.reason));
    }

    void aMissingFileIsAFirstStart() {
        AlarmTable loaded;
        QVERIFY(!LoadAlarms(document, dir.filePath("none.xml"), loaded, clock));
        QCOMPARE(document.LoadProblem().kind, ReadProblem::Kind::Missing);
        QVERIFY(document.LoadProblem().reason.isEmpty());
        // A good load on the same document must clear the problem left by the missing file.
        QVERIFY(LoadAlarms(document, Fixture("utf-8.xml"), loaded, clock));
        QCOMPARE(document.LoadProblem().kind, ReadProblem::Kind::None);
    }

    void anotherUsersUnreadableFileIsUnreadable() {
        // Only root can switch to another user id, and the file has to belong to someone other
        // than the reader.
        if (getuid() != 0)
            QSKIP("needs root to read as another user");
        const QString path = dir.filePath("private.xml");
        QVERIFY(QFile::copy(Fixture("utf-8.xml"), path));
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0600) == 0);
        // QTemporaryDir makes its folder accessible to the owner alone. It is opened here so that
        // the child can reach the file and the refusal comes from the file's own mode.
        chmod(QFile::encodeName(dir.path()).constData(), 0755);
        // Giving up root cannot be undone, so it happens in a child process and the rest of the
        // tests keep their rights.
        const pid_t child = fork();
        if (child == 0) {
            // The group goes first: after setuid the process would no longer have the right to
            // change it.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            XmlDocument other;
            const bool refused = !other.Load(path) &&
                                 other.LoadProblem().kind == ReadProblem::Kind::Unreadable &&
                                 other.LoadProblem().reason == QStringLiteral("нет прав на чтение");
            // _exit skips destructors and exit handlers; a normal return would let the child run
            // on through the tests and delete the temporary folder the parent still uses.
            _exit(refused ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Status 1 means the load gave another answer than expected, 3 that the child could not
        // change its user or group.
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void aCopyIsKeptByteForByteAndOnce() {
        const QString path = dir.filePath("kept.xml");
        QVERIFY(QFile::copy(Fixture("cut.xml"), path));
        const UnreadableCopy first = UnreadableCopy::Keep(path, clock.Now());
        QVERIFY2(first.problem.isEmpty(), qPrintable(first.problem));
        // The suffix is the pinned time, 2026-12-26 03:04:05, written without separators.
        QCOMPARE(first.path, path + ".unreadable-20261226-030405");
        QCOMPARE(Bytes(first.path), Bytes(path));
        struct stat info {};
        QVERIFY(stat(QFile::encodeName(first.path).constData(), &info) == 0);
        // The mask keeps the permission bits and drops the file type that st_mode also holds.
        QCOMPARE(int(info.st_mode & 07777), 0600);

        // The unchanged file later: the same copy. Changed within the same second: a new one.
        QCOMPARE(UnreadableCopy::Keep(path, DateTime::FromFields(2026, 12, 27, 0, 0, 0)).path,
                 first.path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("more");
        // Closed before the next copy so that the appended bytes are in the file and not in
        // QFile's buffer.
        file.close();
        const UnreadableCopy second = UnreadableCopy::Keep(path, clock.Now());
        // The clock has not moved, so the plain name is taken by the first copy and the changed
        // content gets a number after it.
        QCOMPARE(second.path, first.path + "-2");
        QCOMPARE(Bytes(second.path), Bytes(path));
        // The first copy must still hold the original bytes, untouched by the second one.
        QCOMPARE(Bytes(first.path), Bytes(Fixture("cut.xml")));
    }

    void aCopyThatCannotBeMadeSaysWhy_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("problem");
        QTest::newRow("missing") << dir.filePath("absent.xml") << "файла нет";
        QTest::newRow("FIFO") << Made("fifo") << "это не обычный файл";
        QTest::newRow("folder") << Made("folder") << "на его месте папка";
    }
    void aCopyThatCannotBeMadeSaysWhy() {
        QFETCH(QString, path);
        QFETCH(QString, problem);
        const UnreadableCopy copy = UnreadableCopy::Keep(path, clock.Now());
        QVERIFY(copy.path.isEmpty());
        QCOMPARE(copy.problem, problem);
        // QDir::System is needed for a FIFO to be listed. The filter on the file name leaves out
        // copies that other tests made in the same folder.
        QCOMPARE(QDir(dir.path())
                     .entryList({"*.unreadable-*"}, QDir::AllEntries | QDir::System)
                     .filter(QFileInfo(path).fileName()),
                 QStringList());
    }

    void aCopyOnAFullFolderLeavesNothing() {
        if (getuid() != 0)
            QSKIP("needs root to mount a tmpfs");
        QTemporaryDir mount;
        const QByteArray at = QFile::encodeName(mount.path());
        // The file below takes 40 of the 64 KiB, which leaves at most 24 for a copy that needs 40,
        // so the copy runs out of room.
        if (system(("mount -t tmpfs -o size=64k tmpfs " + at).constData()) != 0)
            QSKIP("cannot mount a tmpfs here");
        const QString path = mount.filePath("alarms.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(40 * 1024, 'x'));
        file.close();
        const UnreadableCopy copy = UnreadableCopy::Keep(path, clock.Now());
        // Listed while the tmpfs is still mounted, as its files vanish with it. The comparisons
        // wait until after the unmount, so a failed one does not leave the mount behind.
        const QStringList left = QDir(mount.path()).entryList(QDir::Files);
        QVERIFY(system(("umount " + at).constData()) == 0);
        QCOMPARE(copy.problem, QStringLiteral("копию не сохранить: на диске нет места"));
        QCOMPARE(left, QStringList{"alarms.xml"});
    }
};

QTEST_GUILESS_MAIN(UnreadableFileTest)
#include "UnreadableFileTest.moc"
