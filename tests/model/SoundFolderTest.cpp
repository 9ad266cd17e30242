// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/SoundFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// Whether a ring finds an alarm's sound file, as the editor and the list mark it: the stored
// path resolved as the ring resolves it.
class SoundFolderTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    // The folder given to SoundFolder::Set, in which the "\Windows\" rows are looked up; own.wav
    // lies one level above it.
    QString Sounds() const { return home.filePath(QStringLiteral("sounds")); }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        // A directory with a sound's name, so that a check for mere existence would wrongly accept
        // it.
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral("sounds/folder.wav")));
        for (const QString& name : {QStringLiteral("sounds/Chime.wav"), QStringLiteral("own.wav"),
                                    QStringLiteral("locked.wav")}) {
            QFile file(home.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("RIFF");
        }
        // An empty permission set leaves the file in place but unreadable even to its owner.
        QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("locked.wav")), {}));
        QVERIFY(QFile::link(home.filePath(QStringLiteral("own.wav")),
                            home.filePath(QStringLiteral("link.wav"))));
        // gone.wav is not created, so this link exists as an entry but resolves to nothing.
        QVERIFY(QFile::link(home.filePath(QStringLiteral("gone.wav")),
                            home.filePath(QStringLiteral("dangling.wav"))));
        SoundFolder::Set(Sounds());
    }

    void exists_data() {
        QTest::addColumn<QString>("stored"); // "~/" stands for the test's folder
        QTest::addColumn<bool>("exists");
        QTest::newRow("the handheld's form") << "\\Windows\\Chime.wav" << true;
        QTest::newRow("the handheld's form, its folder in capitals")
            << "\\WINDOWS\\Chime.wav" << true;
        // own.wav does exist in the test's folder; the row is false because only sounds/own.wav
        // would count.
        QTest::newRow("the handheld's form, not in the folder") << "\\Windows\\own.wav" << false;
        // The folder part matches in either case, as the row above shows, but the file name must
        // match exactly: the file on disk is Chime.wav.
        QTest::newRow("the handheld's form, a file name in another case")
            << "\\Windows\\chime.wav" << false;
        QTest::newRow("a full path") << "~/own.wav" << true;
        QTest::newRow("a full path, missing") << "~/gone.wav" << false;
        QTest::newRow("a folder") << "~/sounds/folder.wav" << false;
        QTest::newRow("a link to a file") << "~/link.wav" << true;
        QTest::newRow("a link to nothing") << "~/dangling.wav" << false;
        QTest::newRow("a file the user may not read") << "~/locked.wav" << false;
        QTest::newRow("empty") << "" << false;
    }

    void exists() {
        QFETCH(QString, stored);
        QFETCH(bool, exists);
        // Permission bits do not stop root, so for root this row's file would be readable and the
        // expected false would not hold.
        if (QTest::currentDataTag() == QLatin1String("a file the user may not read") &&
            geteuid() == 0)
            QSKIP("root reads every file");
        // The temporary folder's name is known only at run time: "~/own.wav" becomes that folder
        // plus "/own.wav". The handheld's paths hold no "~/" and pass through unchanged.
        stored.replace(QStringLiteral("~/"), home.path() + '/');
        QCOMPARE(SoundFolder::Exists(stored), exists);
    }
};

QTEST_GUILESS_MAIN(SoundFolderTest)
#include "SoundFolderTest.moc"
