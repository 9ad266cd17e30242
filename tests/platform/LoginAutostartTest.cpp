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
    // Only the scheduler is created, as an empty file with the execute bit. `executable` is just a
    // path, from which the scheduler beside it is found. The user's configuration folder is left
    // out too, so writing the first entry includes making its folders.
    AutostartFixture() {
        // The blank in the folder's name makes quoting in the Exec line necessary.
        QDir(root.path()).mkpath(QStringLiteral("copy/My Tindrel"));
        QDir(root.path()).mkpath(QStringLiteral("system"));
        executable = root.filePath(QStringLiteral("copy/My Tindrel/tindrel"));
        scheduler = root.filePath(QStringLiteral("copy/My Tindrel/tindrel-scheduler"));
        QFile file(scheduler);
        file.open(QIODevice::WriteOnly);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        places.configHome = root.filePath(QStringLiteral("config"));
        places.configDirs = {root.filePath(QStringLiteral("system"))};
        // Kept inside the temporary folder, so units enabled on the real machine cannot affect the
        // outcome.
        places.unitFolders = {places.configHome + QStringLiteral("/systemd/user")};
    }
    QString UserEntry() const {
        return places.configHome + QStringLiteral("/autostart/tindrel-scheduler.desktop");
    }
    QByteArray Read(const QString& path) const {
        QFile file(path);
        // A missing file reads as empty, so a comparison with the expected text fails rather than
        // the read itself.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Put(const QString& path, const QByteArray& text) const {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir root;
    QString executable;
    QString scheduler;
    LoginAutostart::Places places;
};

// Each test makes its own fixture, arranges what is already present, calls Ensure once or twice
// and checks both the reported outcome and the files left behind. The two must agree: an outcome
// that claims nothing was changed is backed by a look at the entry.
class LoginAutostartTest : public QObject {
    Q_OBJECT

private slots:
    void writtenOncePointingAtTheSchedulerBeside() {
        AutostartFixture copy;
        const auto first = LoginAutostart::Ensure(copy.executable, copy.places);
        QCOMPARE(first.outcome, LoginAutostart::Outcome::Written);
        QCOMPARE(first.detail, copy.UserEntry());
        const QByteArray entry = copy.Read(copy.UserEntry());
        // The folder's blank is kept inside the quotes; the rest of the line is the option.
        QVERIFY2(entry.contains("\nExec=\"" + copy.scheduler.toUtf8() + "\" --replace\n"),
                 entry.constData());
        // Remembered so that the second call can be shown to leave the file alone: rewriting it
        // with the same text would move this time on.
        const QDateTime written = QFileInfo(copy.UserEntry()).lastModified();
        // The validator is optional, and without it this part is passed over. Its two output
        // channels are merged and must be empty, so a mere warning with exit status 0 fails the
        // test too.
        if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
            QProcess validate;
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
        // An entry in the program's own form but naming another place, as an earlier location of
        // the copy would leave it. It is recognised as ours and replaced, not kept as the user's.
        copy.Put(copy.UserEntry(), LoginAutostart::EntryText(QStringLiteral("/old/place/x")));
        QCOMPARE(LoginAutostart::Ensure(copy.executable, copy.places).outcome,
                 LoginAutostart::Outcome::Written);
        QCOMPARE(copy.Read(copy.UserEntry()), LoginAutostart::EntryText(copy.scheduler));
    }

    void notWrittenWhereSomethingElseStartsIt_data() {
        QTest::addColumn<QString>("present"); // relative to the fixture's root
        QTest::newRow("system entry") << "system/autostart/tindrel-scheduler.desktop";
        // The link's place in a .wants folder is what marks a unit as enabled for the session.
        QTest::newRow("enabled unit")
            << "config/systemd/user/graphical-session.target.wants/tindrel-scheduler.service";
    }
    void notWrittenWhereSomethingElseStartsIt() {
        QFETCH(QString, present);
        AutostartFixture copy;
        // The same text is put in both places, even for the unit: the file being there is enough,
        // whatever it holds.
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
        // The user's switch-off must survive: with this entry deleted, the system's entry would
        // start the scheduler again.
        QTest::newRow("ours, switched off")
            << LoginAutostart::EntryText(QStringLiteral("/old/x")) + "Hidden=true\n"
            << LoginAutostart::Outcome::CoveredBySystem << true;
        // Its Exec line is not of our making, so the entry is left alone although it hides the
        // system's.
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
        // QTEST compares with the data column of that name, so "outcome" needs no fetch of its
        // own.
        QTEST(LoginAutostart::Ensure(copy.executable, copy.places).outcome, "outcome");
        QCOMPARE(QFile::exists(copy.UserEntry()), kept);
    }

    void anEntrySwitchedOffStaysOff() {
        AutostartFixture copy;
        // The path is out of date as well, yet the entry must stay byte for byte: being switched
        // off comes before the rewrite of a moved copy.
        const QByteArray off = "[Desktop Entry]\nExec=/old/x\nHidden=true\n";
        copy.Put(copy.UserEntry(), off);
        QCOMPARE(LoginAutostart::Ensure(copy.executable, copy.places).outcome,
                 LoginAutostart::Outcome::SwitchedOff);
        QCOMPARE(copy.Read(copy.UserEntry()), off);
    }

    void noSchedulerBesideWritesNothing() {
        AutostartFixture copy;
        // An entry pointing to a missing program would fail at every login, so nothing may be
        // written.
        QFile::remove(copy.scheduler);
        QCOMPARE(LoginAutostart::Ensure(copy.executable, copy.places).outcome,
                 LoginAutostart::Outcome::NoScheduler);
        QVERIFY(!QFile::exists(copy.UserEntry()));
    }

    void execQuotesWhatTheShellWouldRead() {
        // Two layers of escaping meet here. Quoting puts a backslash before a quote, a dollar sign
        // and a backslash; the desktop file's string rules then double every backslash. So in the
        // file $ has two backslashes before it and the single backslash of d\e becomes four. The
        // percent sign is doubled instead, because a single one starts a field code.
        const QByteArray text = LoginAutostart::EntryText(QStringLiteral("/a \"b\"/$c/100%/d\\e"));
        QVERIFY2(text.contains("\nExec=\"/a \\\\\"b\\\\\"/\\\\$c/100%%/d\\\\\\\\e\" --replace\n"),
                 text.constData());
    }
};

QTEST_GUILESS_MAIN(LoginAutostartTest)
#include "LoginAutostartTest.moc"
