#include "platform/DataPaths.h"

#include <QTemporaryDir>
#include <QTest>

class DataPathsTest : public QObject {
    Q_OBJECT

private slots:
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

    void dataFolderBesideAWritableExecutable() {
        QTemporaryDir dir;
        const QString executable = dir.filePath(QStringLiteral("tindrel"));
        QCOMPARE(DataPaths::DataFolder(executable), dir.path() + '/');
    }

    void dataFolderElsewhereFallsBackToTheUsersDataFolder() {
        QTemporaryDir home;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        QCOMPARE(DataPaths::DataFolder(QStringLiteral("/nonexistent/bin/tindrel")),
                 home.path() + QStringLiteral("/tindrel/"));
        QVERIFY(QFileInfo(home.path() + QStringLiteral("/tindrel")).isDir());
        qunsetenv("XDG_DATA_HOME");
    }
};

QTEST_GUILESS_MAIN(DataPathsTest)
#include "DataPathsTest.moc"
