// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SettingsFile.h"

#include "model/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Checks reading and writing of the settings file by comparing five fields as a list of numbers.
// The load rows wrap attribute text in a Settings element, write it to a temporary file and read
// it back, and the save test checks both the exact text and a reload. One folder and one document
// serve all the test functions, so loads follow one another on the same document.
class SettingsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    XmlDocument document;

    // Truncating lets every row reuse one path without leftovers from a longer row. The file is
    // closed as the function returns, so the content is written out before the caller loads it.
    QString Write(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("settings.xml"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

    static QList<int> Values(const Settings& s) {
        return {s.confirmDelete, s.countSec, s.countSecUp, s.procFrom, s.procTo};
    }

private slots:
    void noFileKeepsTheDefaults() {
        Settings settings;
        QVERIFY(!LoadSettings(document, dir.filePath(QStringLiteral("none.xml")), settings));
        QCOMPARE(Values(settings), QList<int>({1, 60, 50, 0, 100}));
    }

    void load_data() {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("no attributes") << QByteArray() << QList<int>({1, 60, 50, 0, 100});
        QTest::newRow("confirm 2")
            << QByteArray(R"(confirmDelete="2")") << QList<int>({1, 60, 50, 0, 100});
        QTest::newRow("confirm 0")
            << QByteArray(R"(confirmDelete="0")") << QList<int>({0, 60, 50, 0, 100});
        QTest::newRow("confirm -1")
            << QByteArray(R"(confirmDelete="-1")") << QList<int>({0, 60, 50, 0, 100});
        QTest::newRow("confirm text")
            << QByteArray(R"(confirmDelete="yes")") << QList<int>({0, 60, 50, 0, 100});
        // Values too large for their field keep the low bits: 70000 - 65536 = 4464 in 16 bits, and
        // 300 - 256 = 44 in 8 bits.
        QTest::newRow("low bits") << QByteArray(R"(countSec="70000" procTo="300")")
                                  << QList<int>({1, 4464, 50, 0, 44});
        QTest::newRow("all set")
            << QByteArray(R"(confirmDelete="1" countSec="1200" countSecUp="0" procFrom="20" )"
                          R"(procTo="80")")
            << QList<int>({1, 1200, 0, 20, 80});
    }
    void load() {
        QFETCH(QByteArray, attributes);
        QFETCH(QList<int>, expected);
        Settings settings;
        QVERIFY(LoadSettings(document, Write("<Settings " + attributes + "/>"), settings));
        QCOMPARE(Values(settings), expected);
    }

    void savesTheDefaultsInOrder() {
        const QString path = dir.filePath(QStringLiteral("saved.xml"));
        QVERIFY(SaveSettings(document, path, Settings()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(R"(<Settings confirmDelete="1" countSec="60" )"
                                        R"(countSecUp="50" procFrom="0" procTo="100"/>)"));
        Settings loaded;
        // A value other than the default 60 shows that loading really sets the field; a fresh
        // object would match even if nothing were read.
        loaded.countSec = 5;
        QVERIFY(LoadSettings(document, path, loaded));
        QCOMPARE(Values(loaded), Values(Settings()));
    }
};

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "SettingsFileTest.moc"
