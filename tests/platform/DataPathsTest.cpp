// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DataPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks where the program keeps its data. Each dataFolder row builds a small install tree in a
// temporary folder and asks DataPaths whether the files belong beside the executable or in the
// user's data folder. The other tests look at the user's folder itself: its place, its mode when
// newly made and its mode when it was already there. They all share one XDG_DATA_HOME, which init
// points at a temporary folder before each test and each data row.
class DataPathsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dataHome;
    // Qt reports the owner's bits twice when the current user owns the file, so a private folder
    // reads as 0x7700; the mask leaves 0x7000, which compares equal to the three Owner flags.
    static constexpr int OwnerGroupOther = 0x7077; // without the bits for the current user

    // Files are left empty, so the rows that hold alarms.xml or settings.xml test their presence
    // and not their content.
    static void Make(const QString& root, const QStringList& paths) {
        for (const QString& path : paths) {
            if (path.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(root).mkpath(path));
                continue;
            }
            // Opening a file for writing does not create its folders, so they come first.
            QVERIFY(QDir(root).mkpath(QFileInfo(path).path()));
            QFile file(root + QLatin1Char('/') + path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

private slots:
    // Sets the variable anew each time because relativeDataHomeIsIgnored leaves a relative value
    // behind, and removes the folder so that a test of its creation does not find one from an
    // earlier test.
    void init() {
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        QDir(dataHome.path() + QStringLiteral("/tindrel")).removeRecursively();
    }
    void cleanupTestCase() { qunsetenv("XDG_DATA_HOME"); }

    // The separator stays on the folder, so a file name can be appended directly; a bare name
    // gives an empty folder.
    void folderOf_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("folder");
        QTest::newRow("installed") << "/usr/bin/tindrel"
                                   << "/usr/bin/";
        QTest::newRow("root folder") << "/tindrel"
                                     << "/";
        QTest::newRow("no separator") << "tindrel"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void folderOf() {
        QFETCH(QString, executable);
        QFETCH(QString, folder);
        QCOMPARE(DataPaths::FolderOf(executable), folder);
    }

    void dataFolder_data() {
        QTest::addColumn<QStringList>("tree"); // a trailing "/" makes a folder
        QTest::addColumn<QString>("executable");
        QTest::addColumn<bool>("beside"); // else the user's data folder
        QTest::newRow("build tree")
            << QStringList{"build/bin/tindrel", "build/bin/sounds/"} << "build/bin/tindrel" << true;
        QTest::newRow("portable folder")
            << QStringList{"Tindrel/tindrel", "Tindrel/sounds/"} << "Tindrel/tindrel" << true;
        QTest::newRow("portable folder named bin")
            << QStringList{"bin/tindrel", "bin/sounds/"} << "bin/tindrel" << true;
        QTest::newRow("installed") << QStringList{"usr/bin/tindrel", "usr/share/tindrel/sounds/"}
                                   << "usr/bin/tindrel" << false;
        // Data already beside the executable wins over the installed layout, so the program goes
        // on using it.
        QTest::newRow("installed, alarms beside")
            << QStringList{"usr/bin/tindrel", "usr/bin/alarms.xml", "usr/share/tindrel/"}
            << "usr/bin/tindrel" << true;
        QTest::newRow("installed, settings beside")
            << QStringList{"usr/bin/tindrel", "usr/bin/settings.xml", "usr/share/tindrel/"}
            << "usr/bin/tindrel" << true;
        QTest::newRow("share of another program")
            << QStringList{"usr/bin/tindrel", "usr/share/other/"} << "usr/bin/tindrel" << true;
        // A share folder next door counts only when the executable's own folder is named bin.
        QTest::newRow("prefix share, not in bin")
            << QStringList{"opt/libexec/tindrel", "opt/share/tindrel/"} << "opt/libexec/tindrel"
            << true;
    }
    void dataFolder() {
        QFETCH(QStringList, tree);
        QFETCH(QString, executable);
        QFETCH(bool, beside);
        QTemporaryDir root;
        Make(root.path(), tree);
        const QString path = root.filePath(executable);
        const QString expected =
            beside ? DataPaths::FolderOf(path) : dataHome.path() + QStringLiteral("/tindrel/");
        QCOMPARE(DataPaths::DataFolder(path), expected);
        // Being installed is a separate question from where the data lies: in the rows with
        // alarms.xml or settings.xml beside, this is true although the data stays beside the
        // program.
        QCOMPARE(DataPaths::IsInstalled(path),
                 QFileInfo::exists(root.filePath("usr/share/tindrel")));
    }

    void createdDataFolderIsPrivate() {
        const QString data = DataPaths::DataFolder(QStringLiteral("/nonexistent/bin/tindrel"));
        QCOMPARE(data, dataHome.path() + QStringLiteral("/tindrel/"));
        QCOMPARE(QFileInfo(data).permissions() & OwnerGroupOther,
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Invalid by the Base Directory rules: the default under the home folder is used instead.
    void relativeDataHomeIsIgnored() {
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_DATA_HOME", "share");
        const QString data = DataPaths::DataFolder(QStringLiteral("/nonexistent/bin/tindrel"));
        // Put back before the first check, since a failing QCOMPARE returns at once and would
        // leave later tests with a removed home folder.
        qputenv("HOME", savedHome);
        QCOMPARE(data, home.path() + QStringLiteral("/.local/share/tindrel/"));
        QVERIFY(QFileInfo(data).isDir());
    }

    void existingDataFolderKeepsItsMode() {
        const QString data = dataHome.path() + QStringLiteral("/tindrel");
        QVERIFY(QDir().mkpath(data));
        // Mode 0755, set explicitly so that the umask has no say; a folder the user opened to
        // others must not be tightened to 0700.
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther;
        QVERIFY(QFile::setPermissions(data, open));
        QCOMPARE(DataPaths::DataFolder(QStringLiteral("/nonexistent/bin/tindrel")),
                 data + QLatin1Char('/'));
        QCOMPARE(QFileInfo(data).permissions() & OwnerGroupOther, open);
    }
};

QTEST_GUILESS_MAIN(DataPathsTest)
#include "DataPathsTest.moc"
