// SPDX-License-Identifier: GPL-3.0-or-later
#include "Run.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The Debian package that scripts/package.sh built (scripts/test.sh names it in $TINDREL_DEB).
class PackageTest : public QObject {
    Q_OBJECT

    QString deb;
    // The listing from dpkg-deb --contents, filled once by initTestCase: one line for each entry,
    // ending in its path.
    QByteArray contents;

    // With a name after the package, dpkg-deb --info prints that one control member. Run mixes
    // standard error into the output, so a failed call gives an empty array and a caller's
    // contains() cannot match text from an error message.
    QByteArray ControlFile(const QString& name) const {
        const Ran ran = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), deb, name});
        return ran.code == 0 ? ran.output : QByteArray();
    }

private slots:
    // QTest calls this before the test functions, and a skip or failure here keeps them all from
    // running. They can therefore rely on deb and contents being set.
    void initTestCase() {
        deb = qEnvironmentVariable("TINDREL_DEB");
        if (deb.isEmpty())
            QSKIP("no package to check: scripts/test.sh builds one and names it in TINDREL_DEB");
        QVERIFY2(QFileInfo(deb).isFile(), qPrintable(deb));
        // The underscore ends the package name in Debian's name_version_arch form, so a package
        // called tindrel-something would not match.
        QVERIFY(QFileInfo(deb).fileName().startsWith(QStringLiteral("tindrel_")));
        const Ran listing = Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
        QVERIFY2(listing.code == 0, listing.output.constData());
        contents = listing.output;
    }

    // Paths start with "./" because that is how dpkg-deb lists them. Each path is also the row's
    // name, so a failure shows which file is absent.
    void holdsEveryFile_data() {
        QTest::addColumn<QString>("path");
        for (const char* path :
             {"./usr/bin/tindrel", "./usr/bin/tindrel-scheduler",
              "./usr/share/applications/io.github.tindrel.Tindrel.desktop",
              "./usr/share/metainfo/io.github.tindrel.Tindrel.metainfo.xml",
              "./usr/share/icons/hicolor/scalable/apps/io.github.tindrel.Tindrel.svg",
              "./usr/share/tindrel/sounds/Alarm1.wav", "./usr/share/tindrel/sounds/Chimes.wav",
              "./usr/share/tindrel/translations/tindrel_en.qm", "./usr/share/man/man1/tindrel.1.gz",
              "./usr/share/man/man1/tindrel-scheduler.1.gz", "./usr/share/man/ru/man1/tindrel.1.gz",
              "./etc/xdg/autostart/tindrel-scheduler.desktop",
              "./usr/lib/systemd/user/tindrel-scheduler.service",
              "./usr/share/doc/tindrel/copyright"})
            QTest::newRow(path) << QString::fromLatin1(path);
    }
    void holdsEveryFile() {
        QFETCH(QString, path);
        // The blank before and the newline after make the whole path match. Without the newline,
        // "./usr/bin/tindrel" would also be found in the line for "./usr/bin/tindrel-scheduler". A
        // symbolic link does not match, since its line goes on with " -> " and the target.
        QVERIFY2(contents.contains(' ' + path.toUtf8() + '\n'), contents.constData());
    }

    void postinstGrantsTheWakeCapabilityAndEnablesTheUnit() {
        const QByteArray postinst = ControlFile(QStringLiteral("postinst"));
        QVERIFY2(postinst.contains("setcap cap_wake_alarm+ep /usr/bin/tindrel-scheduler"),
                 postinst.constData());
        QVERIFY(postinst.contains("enable tindrel-scheduler.service"));
        // sh -n parses the script without running its commands, so a syntax error shows as a
        // nonzero code and nothing on the test machine is changed.
        for (const char* script : {"postinst", "postrm"}) {
            const Ran syntax =
                Run(QStringLiteral("sh"),
                    {QStringLiteral("-nc"), QString::fromUtf8(ControlFile(QLatin1String(script)))});
            QVERIFY2(syntax.code == 0, syntax.output.constData());
        }
        // dpkg keeps an administrator's edits on upgrade only for files listed as conffiles.
        QVERIFY(ControlFile(QStringLiteral("conffiles"))
                    .contains("/etc/xdg/autostart/tindrel-scheduler.desktop"));
    }

    // The package enables the unit, so systemd's autostart generator must skip the login entry.
    void loginEntryLeftToTheUnit() {
        // dpkg-deb writes the package's files as a tar stream and tar -O prints the one entry to
        // standard output, so nothing is unpacked to disk. The argument after the sh -c command
        // becomes $0, which passes the package path without pasting it into the script, so blanks
        // in it do no harm.
        const Ran entry = Run(QStringLiteral("sh"),
                              {QStringLiteral("-c"),
                               QStringLiteral("dpkg-deb --fsys-tarfile \"$0\" | tar -xO "
                                              "./etc/xdg/autostart/tindrel-scheduler.desktop"),
                               deb});
        // The newlines on both sides demand the complete line, so "X-systemd-skip=true" inside a
        // comment or a longer value would not count.
        QVERIFY2(entry.output.contains("\nX-systemd-skip=true\n"), entry.output.constData());
        QVERIFY(entry.output.contains("Exec=\"/usr/bin/tindrel-scheduler\" --replace\n"));
    }

    void dependsOnTheWaylandPlugin() {
        // Qt loads its platform plugin at run time, so the plugin is not among the libraries the
        // program links and a dependency list derived from linking would miss it. The search is
        // for plain substrings: a longer name such as libqt6widgets6t64 passes too.
        const QByteArray control = ControlFile(QStringLiteral("control"));
        QVERIFY2(control.contains("qt6-wayland") && control.contains("libqt6widgets6"),
                 control.constData());
    }

    // Every tag, down to the pedantic ones and the informational notes.
    void lintianFindsNothingAtAll() {
        if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
            QFAIL("no lintian: scripts/deps.sh installs it");
        // Naming all four severities in --fail-on makes even a pedantic tag give a nonzero code.
        // The time limit is ten minutes, against Run's default of two.
        const Ran ran =
            Run(QStringLiteral("lintian"),
                {QStringLiteral("--pedantic"), QStringLiteral("--display-info"),
                 QStringLiteral("--fail-on"), QStringLiteral("error,warning,info,pedantic"), deb},
                QProcessEnvironment::systemEnvironment(), 600000);
        // The exit code covers the severities named above. The search through the lines below also
        // catches a tag that is printed but leaves the code at 0.
        QVERIFY2(ran.code == 0, ran.output.constData());
        // A tag is a line "X: tindrel: tag ..."; as root lintian also says it would rather not run.
        for (const QByteArray& line : ran.output.split('\n'))
            QVERIFY2(!line.contains(": tindrel"), ran.output.constData());
    }

    // Both executables built as Debian builds them (scripts/package.sh), seen in the binaries.
    void executablesAreHardened_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("tindrel") << "./usr/bin/tindrel";
        QTest::newRow("tindrel-scheduler") << "./usr/bin/tindrel-scheduler";
    }
    void executablesAreHardened() {
        QFETCH(QString, path);
        if (QStandardPaths::findExecutable(QStringLiteral("hardening-check")).isEmpty())
            QFAIL("no hardening-check: scripts/deps.sh installs devscripts");
        // The directory is deleted when the function returns, also when a failed check returns
        // early. dpkg-deb -x only unpacks the files and runs no maintainer script, so the test
        // installs nothing.
        QTemporaryDir unpacked;
        const Ran extract =
            Run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked.path()});
        QVERIFY2(extract.code == 0, extract.output.constData());
        // Control flow protection (-fcf-protection) is not among the flags dpkg-buildflags gives
        // on Debian 12.
        const Ran check = Run(QStringLiteral("hardening-check"),
                              {QStringLiteral("--nocfprotection"), unpacked.filePath(path)});
        QVERIFY2(check.code == 0, check.output.constData());
        // The report is read as well as the exit code, so a feature reported as anything but "yes"
        // fails. The strings stop at "yes" because the tool may add a remark after it.
        for (const char* feature : {"Position Independent Executable: yes", "Stack protected: yes",
                                    "Fortify Source functions: yes", "Read-only relocations: yes",
                                    "Immediate binding: yes"})
            QVERIFY2(check.output.contains(feature), check.output.constData());
    }
};

QTEST_GUILESS_MAIN(PackageTest)
#include "PackageTest.moc"
