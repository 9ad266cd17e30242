// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LoginAutostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A copy laid out in a temporary folder: its executable and scheduler, and the session's
// configuration folders.
struct AutostartFixture {
    // Every place lies under the temporary root, so no test of Ensure touches the real session's
    // configuration. The blank in "My Tindrel" makes the Exec line need its quotes. Only the
    // scheduler is created as a file; the program's executable is just a path.
    AutostartFixture() {
        QDir(root.path()).mkpath(QStringLiteral("copy/My Tindrel"));
        QDir(root.path()).mkpath(QStringLiteral("system"));
        executable = root.filePath(QStringLiteral("copy/My Tindrel/tindrel"));
        scheduler = root.filePath(QStringLiteral("copy/My Tindrel/tindrel-scheduler"));
        QFile file(scheduler);
        file.open(QIODevice::WriteOnly);
        // An empty file with the execute bit stands for the daemon; without this file Ensure
        // answers NoDaemon.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        places.configHome = root.filePath(QStringLiteral("config"));
        places.configDirs = {root.filePath(QStringLiteral("system"))};
        places.unitFolders = {places.configHome + QStringLiteral("/systemd/user")};
    }
    QString UserEntry() const {
        return places.configHome + QStringLiteral("/autostart/tindrel-scheduler.desktop");
    }
    // A missing file and an empty one both read as empty, so tests that need absence ask
    // QFile::exists.
    QByteArray Read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Put(const QString& path, const QByteArray& text) const {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Removes the whole tree when the fixture goes, so the paths below hold only during its life.
    QTemporaryDir root;
    QString executable;
    QString scheduler;
    LoginAutostart::Places places;
};

// Most tests here put files into a fresh fixture, call Ensure once or twice, and check both the
// outcome it reports and what became of the user's entry. Together they fix the order of
// precedence: a system entry or an enabled unit comes before the user's entry, and a switched-off
// entry is never rewritten or removed.
class LoginAutostartTest : public QObject {
    Q_OBJECT

private slots:
    // Relative values are invalid by the Base Directory rules: ignored as the store ignores them,
    // so that the entry is written where the session's autostart reads it.
    void currentPlacesIgnoreRelativeXdgPaths_data() {
        QTest::addColumn<QByteArray>("configHome"); // "-": unset
        QTest::addColumn<QByteArray>("configDirs"); // "-": unset
        QTest::addColumn<QString>("expectedHome");  // "~" is the home folder
        QTest::addColumn<QStringList>("expectedDirs");
        const QStringList system{QStringLiteral("/etc/xdg")};
        QTest::newRow("unset") << QByteArray("-") << QByteArray("-") << "~/.config" << system;
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << "~/.config" << system;
        QTest::newRow("absolute") << QByteArray("/cfg") << QByteArray("/a:/b") << "/cfg"
                                  << QStringList{"/a", "/b"};
        // When no absolute entry is left, the list falls back to the default, just as if the
        // variable were unset.
        QTest::newRow("relative") << QByteArray("cfg") << QByteArray("xdg") << "~/.config"
                                  << system;
        QTest::newRow("dot-relative")
            << QByteArray("./cfg") << QByteArray("../xdg") << "~/.config" << system;
        // A shell expands the tilde, the environment does not, so this value starts with no slash
        // and counts as relative.
        QTest::newRow("tilde is not expanded")
            << QByteArray("~/cfg") << QByteArray("~/xdg") << "~/.config" << system;
        // Splits into "xdg", "", "/a", "rel/b", "/b" and ""; the two absolute ones stay, in their
        // order.
        QTest::newRow("relative entries dropped, absolute kept")
            << QByteArray("/cfg") << QByteArray("xdg::/a:rel/b:/b:") << "/cfg"
            << QStringList{"/a", "/b"};
    }
    void currentPlacesIgnoreRelativeXdgPaths() {
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, configDirs);
        QFETCH(QString, expectedHome);
        QFETCH(QStringList, expectedDirs);
        QTemporaryDir home;
        const QByteArray saved[] = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME"),
                                    qgetenv("XDG_CONFIG_DIRS")};
        // qgetenv gives an empty value for an unset variable too, so these flags are what lets the
        // restore tell unset from empty.
        const bool had[] = {qEnvironmentVariableIsSet("HOME"),
                            qEnvironmentVariableIsSet("XDG_CONFIG_HOME"),
                            qEnvironmentVariableIsSet("XDG_CONFIG_DIRS")};
        const char* const names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
        // Runs parallel to names: the same index picks the variable, its test value and its saved
        // state.
        const QByteArray values[] = {QFile::encodeName(home.path()), configHome, configDirs};
        for (int i = 0; i < 3; ++i)
            values[i] == "-" ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
        const LoginAutostart::Places places = LoginAutostart::Places::Current();
        // The environment is restored before any check, because a failing QCOMPARE leaves the
        // function at once.
        for (int i = 0; i < 3; ++i)
            had[i] ? qputenv(names[i], saved[i]) : qunsetenv(names[i]);
        // Turns "~/.config" into a path in the temporary home; "/cfg" has no tilde and stays as it
        // is.
        expectedHome.replace(QLatin1Char('~'), home.path());
        QCOMPARE(places.configHome, expectedHome);
        QCOMPARE(places.configDirs, expectedDirs);
        QCOMPARE(places.unitFolders.value(0), expectedHome + QStringLiteral("/systemd/user"));
    }

    void writtenOncePointingAtTheDaemonBeside() {
        AutostartFixture copy;
        const auto first = LoginAutostart::Ensure(copy.executable, copy.places);
        QCOMPARE(first.outcome, LoginAutostart::Outcome::Written);
        QCOMPARE(first.detail, copy.UserEntry());
        const QByteArray entry = copy.Read(copy.UserEntry());
        // The folder's blank is kept inside the quotes; the rest of the line is the option.
        QVERIFY2(entry.contains("\nExec=\"" + copy.scheduler.toUtf8() + "\" --replace\n"),
                 entry.constData());
        // Kept to show below that the second call leaves the file untouched and does not write the
        // same text again.
        const QDateTime written = QFileInfo(copy.UserEntry()).lastModified();
        // The validator is optional: where it is not installed, this check is passed over without
        // a skip.
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QProcess validate;
            // Warnings may come on either channel and with exit code 0, so both are read together
            // and must be empty.
            validate.setProcessChannelMode(QProcess::MergedChannels);
            validate.start(QStringLiteral("desktop-file-validate"), {copy.UserEntry()});
            QVERIFY(validate.waitForFinished());
            const QByteArray said = validate.readAll();
            QVERIFY2(validate.exitCode() == 0 && said.isEmpty(), said.constData());
        }

        const auto second = LoginAutostart::Ensure(copy.executable, copy.places);
        QCOMPARE(second.outcome, LoginAutostart::Outcome::AlreadyThere);
        QCOMPARE(QFileInfo(copy.UserEntry()).lastModified(), written);
    }

    void aMovedCopyRewritesItsEntry() {
        AutostartFixture copy;
        // The same text Ensure would write, but for a daemon in another folder: it is recognised
        // as the program's own and brought up to date.
        copy.Put(copy.UserEntry(), LoginAutostart::EntryText(QStringLiteral("/old/place/x")));
        QCOMPARE(LoginAutostart::Ensure(copy.executable, copy.places).outcome,
                 LoginAutostart::Outcome::Written);
        QCOMPARE(copy.Read(copy.UserEntry()), LoginAutostart::EntryText(copy.scheduler));
    }

    void notWrittenWhereSomethingElseStartsIt_data() {
        QTest::addColumn<QString>("present"); // relative to the fixture's root
        QTest::newRow("system entry") << "system/autostart/tindrel-scheduler.desktop";
        QTest::newRow("enabled unit")
            << "config/systemd/user/graphical-session.target.wants/tindrel-scheduler.service";
    }
    void notWrittenWhereSomethingElseStartsIt() {
        QFETCH(QString, present);
        AutostartFixture copy;
        // The unit row gets the same text as the desktop entry, so it is the file's presence in
        // the wants folder that counts.
        copy.Put(copy.root.filePath(present), "[Desktop Entry]\n");
        QCOMPARE(LoginAutostart::Ensure(copy.executable, copy.places).outcome,
                 LoginAutostart::Outcome::CoveredBySystem);
        QVERIFY(!QFile::exists(copy.UserEntry()));
    }

    // A copy used before the package came wrote its entry, which would hide the system's.
    void ownEntryGoesWhenTheSystemTakesOver_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<LoginAutostart::Outcome>("outcome");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ours") << LoginAutostart::EntryText(QStringLiteral("/old/x"))
                              << LoginAutostart::Outcome::RemovedOwn << false;
        // Removing this one would uncover the system's entry and start the daemon the user had
        // switched off, so it stays.
        QTest::newRow("ours, switched off")
            << LoginAutostart::EntryText(QStringLiteral("/old/x")) + "Hidden=true\n"
            << LoginAutostart::Outcome::CoveredBySystem << true;
        // Not in the form EntryText gives, so it belongs to the user and is left alone even though
        // it hides the system's entry.
        QTest::newRow("the user's own") << QByteArray("[Desktop Entry]\nExec=/mine\n")
                                        << LoginAutostart::Outcome::CoveredBySystem << true;
    }
    void ownEntryGoesWhenTheSystemTakesOver() {
        QFETCH(QByteArray, entry);
        QFETCH(bool, kept);
        AutostartFixture copy;
        copy.Put(copy.UserEntry(), entry);
        copy.Put(copy.root.filePath("system/autostart/tindrel-scheduler.desktop"),
                 "[Desktop Entry]\n");
        // QTEST fetches the expected value from the named column itself, which is why outcome has
        // no QFETCH.
        QTEST(LoginAutostart::Ensure(copy.executable, copy.places).outcome, "outcome");
        QCOMPARE(QFile::exists(copy.UserEntry()), kept);
    }

    // Hidden=true outranks the outdated path: the entry is not treated as that of a moved copy.
    // With no system entry present the outcome is SwitchedOff, where the same mark beside a system
    // entry gives CoveredBySystem.
    void anEntrySwitchedOffStaysOff() {
        AutostartFixture copy;
        const QByteArray off = "[Desktop Entry]\nExec=/old/x\nHidden=true\n";
        copy.Put(copy.UserEntry(), off);
        QCOMPARE(LoginAutostart::Ensure(copy.executable, copy.places).outcome,
                 LoginAutostart::Outcome::SwitchedOff);
        QCOMPARE(copy.Read(copy.UserEntry()), off);
    }

    void noDaemonBesideWritesNothing() {
        AutostartFixture copy;
        // An entry naming a missing daemon would fail at each login, so none is written.
        QFile::remove(copy.scheduler);
        QCOMPARE(LoginAutostart::Ensure(copy.executable, copy.places).outcome,
                 LoginAutostart::Outcome::NoDaemon);
        QVERIFY(!QFile::exists(copy.UserEntry()));
    }

    void execQuotesWhatTheShellWouldRead() {
        // Two layers of escaping add up. Inside the quotes a backslash goes before a quote, a
        // dollar or a backslash; then the desktop file's string rules double each backslash. So a
        // quote ends up behind two backslashes, and the single backslash in d\e becomes four. The
        // percent sign is doubled because a single one would begin a field code, and the blank
        // needs only the quotes.
        const QByteArray text = LoginAutostart::EntryText(QStringLiteral("/a \"b\"/$c/100%/d\\e"));
        QVERIFY2(text.contains("\nExec=\"/a \\\\\"b\\\\\"/\\\\$c/100%%/d\\\\\\\\e\" --replace\n"),
                 text.constData());
    }
};

QTEST_GUILESS_MAIN(LoginAutostartTest)
#include "LoginAutostartTest.moc"
