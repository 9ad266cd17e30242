// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// `cmake --install --prefix` as a user who may write only into the prefix: the install succeeds,
// so it wrote nowhere else, and every file lands where the desktop and systemd look for it.
class InstallTest : public QObject {
    Q_OBJECT

    // A user of no one else, so that files of other tests' users cannot pass for ours.
    const uid_t Unprivileged = 3900000 + uid_t(getpid() % 100000);

    // Created with the test object and removed with it, so the one install made in initTestCase
    // serves all the test functions, which read it and do not repeat it.
    QTemporaryDir dir;
    QString prefix;
    // CMake lists what it installed in the build tree: the one file let through there.
    QString manifest;
    // What the user already owned before the install, so that leftovers under the same id are not
    // blamed on it.
    QStringList ownedElsewhereBefore;

    // Our own folder and the manifest: the build tree may lie in a folder anyone may write too.
    bool LetThrough(const QFileInfo& entry) const {
        // Links are resolved on both sides, since the temporary folder may be reached through one
        // and the plain texts would then differ.
        const QString path = entry.canonicalFilePath();
        const QString ours = QFileInfo(dir.path()).canonicalFilePath();
        // The slash keeps out neighbours whose names merely begin alike: with our folder /tmp/ab,
        // /tmp/ab/prefix passes and /tmp/abc does not.
        return path == ours || path.startsWith(ours + '/') ||
               path == QFileInfo(manifest).canonicalFilePath();
    }

    // Files of the unprivileged user in the folders anyone may write, but for those let through.
    QStringList OwnedElsewhere() const {
        QStringList found;
        // An ordinary user can write to these shared folders, so a stray file would end up here
        // rather than be refused.
        for (const char* root : {"/tmp", "/var/tmp", "/dev/shm"}) {
            QDirIterator it(QLatin1String(root),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo entry(it.next());
                // The owner marks a file as the install's: with process id 1234567 the user is
                // 3934567. The cheap comparison comes first, so paths are resolved for that user's
                // files only.
                if (entry.ownerId() == Unprivileged && !LetThrough(entry))
                    found << entry.filePath();
            }
        }
        return found;
    }

    QString Installed(const QString& relative) const { return prefix + '/' + relative; }

    // Prefixes a command with the setpriv options that run it as the unprivileged user. The group
    // changes as well and the supplementary groups are dropped, or root's groups could still open
    // folders the user has no right to.
    QStringList AsTheUser(const QStringList& command) const {
        const QString id = QString::number(Unprivileged);
        return QStringList{QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                           QStringLiteral("--clear-groups")} +
               command;
    }

    // A file that cannot be opened reads as empty, so a check for a line in it fails there instead
    // of stopping here.
    QByteArray Read(const QString& relative) const {
        QFile file(Installed(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        // Skipping here skips the whole test, as the other functions depend on the install made
        // below.
        if (geteuid() != 0)
            QSKIP("installing as another user needs root to switch to it (setpriv)");
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty());
        QVERIFY(dir.isValid());
        const QString build = qEnvironmentVariable("TINDREL_BUILD_ROOT");
        // Asks as the user, not as root, who may read everything. One call tests both trees: it
        // exits with 0 only if both files can be reached and read.
        const Ran readable =
            Run(QStringLiteral("setpriv"),
                AsTheUser({QStringLiteral("test"), QStringLiteral("-r"),
                           build + QStringLiteral("/cmake_install.cmake"), QStringLiteral("-a"),
                           QStringLiteral("-r"),
                           QStringLiteral(TINDREL_SOURCE_ROOT "/res/InstallEntries.cmake")}));
        if (readable.code != 0)
            QSKIP("the build or source tree is closed to other users (a folder on its path "
                  "without read and search rights for them): no install as another user");
        prefix = dir.filePath(QStringLiteral("prefix"));
        QVERIFY(QDir().mkpath(prefix) && QDir().mkpath(dir.filePath(QStringLiteral("home"))));
        // Root made these folders, and a temporary folder is open to its owner alone, so the outer
        // one must change hands too or the user could not reach the prefix inside it.
        for (const QString& path : {dir.path(), prefix, dir.filePath(QStringLiteral("home"))})
            QCOMPARE(chown(QFile::encodeName(path).constData(), Unprivileged, Unprivileged), 0);
        manifest = build + QStringLiteral("/install_manifest.txt");
        // Opening for append creates the manifest if it is missing and keeps what it holds. It
        // must exist to be handed over, because the user may not create files in the build tree.
        QFile(manifest).open(QIODevice::Append);
        QCOMPARE(chown(QFile::encodeName(manifest).constData(), Unprivileged, Unprivileged), 0);
        // Must come before the install, or the install's own strays would count as old.
        ownedElsewhereBefore = OwnedElsewhere();

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
        // CMake puts DESTDIR in front of the paths it installs to, so an inherited one would move
        // everything out of the prefix.
        environment.remove(QStringLiteral("DESTDIR"));
        const Ran install = Run(QStringLiteral("setpriv"),
                                AsTheUser({QStringLiteral("cmake"), QStringLiteral("--install"),
                                           build, QStringLiteral("--prefix"), prefix}),
                                environment);
        // Given back to root before the result is checked, so that a failed install does not leave
        // the manifest with a foreign owner.
        QCOMPARE(chown(QFile::encodeName(manifest).constData(), 0, 0), 0);
        QVERIFY2(install.code == 0, install.output.constData());
    }

    void writesNothingOutsideThePrefix() { QCOMPARE(OwnedElsewhere(), ownedElsewhereBefore); }

    void placesEveryFile_data() {
        QTest::addColumn<QString>("path");
        // The path doubles as the row's name, so a failure names the missing file.
        for (const char* path :
             {"bin/tindrel", "bin/tindrel-scheduler",
              "share/applications/io.github.tindrel.Tindrel.desktop",
              "share/metainfo/io.github.tindrel.Tindrel.metainfo.xml",
              "share/icons/hicolor/scalable/apps/io.github.tindrel.Tindrel.svg",
              "share/tindrel/sounds/Alarm1.wav", "share/tindrel/translations/tindrel_en.qm",
              "share/man/man1/tindrel.1.gz", "share/man/man1/tindrel-scheduler.1.gz",
              "share/man/ru/man1/tindrel-scheduler.1.gz",
              "etc/xdg/autostart/tindrel-scheduler.desktop",
              "share/systemd/user/tindrel-scheduler.service"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void placesEveryFile() {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(Installed(path)).isFile(), qPrintable(path));
    }

    void entriesNameTheInstalledExecutables_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        // The placeholder takes the prefix, which is known only at run time.
        QTest::newRow("desktop entry") << "share/applications/io.github.tindrel.Tindrel.desktop"
                                       << "Exec=\"%1/bin/tindrel\"";
        QTest::newRow("login entry") << "etc/xdg/autostart/tindrel-scheduler.desktop"
                                     << "Exec=\"%1/bin/tindrel-scheduler\" --replace";
        QTest::newRow("unit") << "share/systemd/user/tindrel-scheduler.service"
                              << "ExecStart=\"%1/bin/tindrel-scheduler\" --replace";
    }
    void entriesNameTheInstalledExecutables() {
        QFETCH(QString, file);
        QFETCH(QString, line);
        const QByteArray text = Read(file);
        // Looks for an equal element among the lines, not for a piece of text: the same command
        // with one more argument would not pass.
        QVERIFY2(text.split('\n').contains(line.arg(prefix).toUtf8()), text.constData());
    }

    // Nothing enables the unit of a prefix install, so the login entry must start the scheduler.
    void loginEntryNotLeftToTheUnit() {
        // A missing file would lack this key as well; placesEveryFile is what shows that the file
        // is there.
        QVERIFY(!Read(QStringLiteral("etc/xdg/autostart/tindrel-scheduler.desktop"))
                     .contains("X-systemd-skip"));
        // The line breaks on both sides demand the whole line, so a longer value or a
        // commented-out setting does not count.
        QVERIFY(Read(QStringLiteral("share/systemd/user/tindrel-scheduler.service"))
                    .contains("\nRestart=on-failure\n"));
    }

    void validatorsAccept_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry")
            << "desktop-file-validate"
            << QStringList{"share/applications/io.github.tindrel.Tindrel.desktop"};
        QTest::newRow("login entry") << "desktop-file-validate"
                                     << QStringList{"etc/xdg/autostart/tindrel-scheduler.desktop"};
        // Pedantic adds the finest notes to the output, and no-net keeps the result independent of
        // a connection.
        QTest::newRow("metainfo") << "appstreamcli"
                                  << QStringList{
                                         "validate", "--no-net", "--pedantic",
                                         "share/metainfo/io.github.tindrel.Tindrel.metainfo.xml"};
    }
    void validatorsAccept() {
        QFETCH(QString, tool);
        QFETCH(QStringList, arguments);
        // Each row puts its file last, relative to the prefix; the options before it stay as they
        // are.
        arguments.last() = Installed(arguments.last());
        const Ran ran = Run(tool, arguments);
        QVERIFY2(ran.code == 0, ran.output.constData());
        // Warnings and pedantic notes fail too, but the component id's upper-case letter: the id
        // is also the desktop file's and the icon's name and the application id the desktop
        // knows the windows and notifications by, so a rename would lose users' pinned launchers
        // and notification settings; the freedesktop naming of application ids allows it.
        for (const QByteArray& line : ran.output.split('\n')) {
            // Only lines that begin with a severity letter are findings; the summary and other
            // text pass.
            const bool note = line.startsWith("W: ") || line.startsWith("E: ") ||
                              line.startsWith("I: ") || line.startsWith("P: ");
            QVERIFY2(!note || line.contains(": cid-contains-uppercase-letter "),
                     ran.output.constData());
        }
        // This tool prints its remarks without those letters, so the loop lets them through; only
        // silence shows there were none.
        if (tool == QLatin1String("desktop-file-validate"))
            QVERIFY2(ran.output.isEmpty(), ran.output.constData());
    }

    void systemdAcceptsTheUnit() {
        if (QStandardPaths::findExecutable(QStringLiteral("systemd-analyze")).isEmpty())
            QSKIP("no systemd-analyze on this machine");
        const QString runtime = dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(runtime));
        // A runtime folder is expected to be open to its owner alone.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const Ran ran =
            Run(QStringLiteral("systemd-analyze"),
                {QStringLiteral("verify"), QStringLiteral("--user"),
                 Installed(QStringLiteral("share/systemd/user/tindrel-scheduler.service"))},
                environment);
        // Here the tool failed before it looked at the unit, as can happen in a container, so the
        // result says nothing about the unit.
        if (ran.output.contains("Failed to initialize manager"))
            QSKIP(qPrintable(QStringLiteral("systemd-analyze cannot run here: ") +
                             QString::fromUtf8(ran.output.trimmed())));
        // The tool can print warnings and still exit with 0, so both the code and the silence are
        // required.
        QVERIFY2(ran.code == 0 && ran.output.trimmed().isEmpty(), ran.output.constData());
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
