// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonProcess.h"
#include "DaemonSandbox.h"
#include "SmallFileSystem.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/StoreFolder.h"

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Far enough ahead that nothing made with it falls due during a test. A due registration is left
// where it is by Update, which would spoil the tests that move one.
const WallTime FarAhead{2999, 1, 1, 7, 0, 0};

RegistrationTrigger Trigger(const std::string& arguments, const WallTime& start = FarAhead) {
    return {"/usr/bin/tindrel", arguments, start};
}

// Entries of the folder, hidden ones included, without "." and "..".
QStringList Entries(const QString& folder) {
    // Hidden entries matter here: the lock, temporary files and the rang records all begin with a
    // dot, and a check for leftovers would miss them otherwise.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Marks with a fixed instant and a condition that accepts the registration, so the started line is
// predictable. It ends the run through qFatal, since the QVERIFY macros return without a value and
// cannot be used in a function that returns one.
Registration MarkStartedOrFail(RegistrationStore& store, std::uint32_t handle) {
    const Result<RegistrationStore::Mark> marked =
        store.MarkStarted(handle, 1900000000, [](const Registration&) { return true; });
    if (!marked.Ok() || marked.Value().outcome != RegistrationStore::MarkOutcome::Started)
        qFatal("marking %u started failed: %s", handle, marked.Message().c_str());
    return marked.Value().registration;
}

// An unreadable file gives the same empty array as an empty one. A test that compares two readings
// should first make sure that the earlier one is not empty.
QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tells a file written in place from one replaced: a new file renamed over the old name brings its
// own inode, while writing into the existing file keeps it.
ino_t InodeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_ino;
}

// Masks off the file type, so that the result compares directly with modes such as 0600. The
// set-id and sticky bits stay in and would make a comparison fail.
mode_t ModeOf(const QString& path) {
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}
} // namespace

// Each test that uses a store makes its own DaemonSandbox, so no test depends on what another left
// behind. A slot ending in _data feeds the rows to the slot of the same name, which runs once per
// row.
class RegistrationStoreTest : public QObject {
    Q_OBJECT

private slots:
    void fourOperations();
    void updateAndCancelOfGoneHandles();
    void handlesAreNotGivenAgain();
    void storeIsPrivateAndWrittenAtomically();
    void refusesUnsafeStoreFolder();
    void refusesTriggersItCannotKeep_data();
    void refusesTriggersItCannotKeep();
    void textsSurviveTheFile_data();
    void textsSurviveTheFile();
    void defaultFolderFollowsXdgStateHome();
    void twoProcessesAtOnce();
    void startedStaysUntilClaimed();
    void markIsWrittenInPlace_data();
    void markIsWrittenInPlace();
    void twoClaimersOneWins();
    void fullDiskFailsAndKeepsTheOldFile();
    void updateManyAnswersEachInOrder();
    void stuckLockIsGivenUpWithItsName();
    void ringRecordFollowsEachStep();
    void killedReminderLeavesWhatTheNextNeeds();
    void previousFormatIsRead();
    void laterFormatIsLeftAlone();
    void rangRecordKeepsTheLatestOccurrence();
};

void RegistrationStoreTest::fourOperations() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();

    const Result<std::uint32_t> created = store.Create(Trigger(""));
    QVERIFY2(created.Ok(), created.Message().c_str());
    const std::uint32_t handle = created.Value();
    QVERIFY(handle != 0);
    // A handle also has to fit a signed 32-bit integer as a positive number, so the upper bound is
    // 2147483647 and not the full unsigned range.
    QVERIFY(handle <= 0x7FFFFFFFu);
    QVERIFY(store.Exists(handle).Value());

    // The arguments can name the handle only after Create has given it, which is why a
    // registration is made with empty arguments first and then updated.
    const RegistrationTrigger moved = Trigger(std::to_string(handle), {2999, 2, 3, 4, 5, 6});
    const Result<Done> updated = store.Update(handle, moved);
    QVERIFY2(updated.Ok(), updated.Message().c_str());
    const Result<std::optional<Registration>> read = store.Read(handle);
    QVERIFY(read.Ok() && read.Value());
    QCOMPARE(read.Value()->handle, handle);
    QVERIFY(read.Value()->trigger == moved);

    // Moving it to where it already is writes nothing.
    const QString path = sandbox.StoreFolder() + '/' + QString::number(handle);
    // Taken after the first update, so that only the repeated one is measured. A replaced file
    // would show another inode.
    const ino_t before = InodeOf(path);
    QVERIFY(store.Update(handle, moved).Ok());
    QCOMPARE(InodeOf(path), before);

    const Result<bool> cancelled = store.Cancel(handle);
    QVERIFY(cancelled.Ok() && cancelled.Value());
    QVERIFY(!store.Exists(handle).Value());
    // Keeps just the names that do not begin with a dot: the lock file outlives the last
    // registration and is no leftover.
    QVERIFY(Entries(sandbox.StoreFolder())
                .filter(QRegularExpression(QStringLiteral("^[^.]")))
                .isEmpty());
}

void RegistrationStoreTest::updateAndCancelOfGoneHandles() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();

    // Before the store folder exists at all.
    QVERIFY(store.Cancel(12345).Ok());
    // A missing folder is an ordinary empty store for Cancel and Exists, while Update still fails,
    // since it needs a registration to move.
    QVERIFY(!store.Exists(12345).Value());
    QVERIFY(!store.Update(12345, Trigger("x")).Ok());

    const std::uint32_t handle = sandbox.CreateOrFail(Trigger(""));
    QVERIFY(store.Cancel(handle).Value());
    // Three ways of not being there: 0, which is no handle, one that was cancelled, and one this
    // store never gave out. The addition cannot wrap, as handles stay within 31 bits.
    for (const std::uint32_t gone : {0u, handle, handle + 1000u}) {
        const Result<bool> cancelled = store.Cancel(gone);
        // Cancel of something gone succeeds with the value false, so a caller can repeat it. Ok()
        // and Value() answer different questions here and both are checked.
        QVERIFY(cancelled.Ok());
        QVERIFY(!cancelled.Value());
        QVERIFY(!store.Exists(gone).Value());
        // An update never brings a registration back.
        const Result<Done> updated = store.Update(gone, Trigger("again"));
        QVERIFY(!updated.Ok());
        QVERIFY(!updated.Message().empty());
        QVERIFY(!store.Exists(gone).Value());
    }
    // The refused updates left neither a registration nor a temporary file; the lock is the one
    // entry that remains.
    QCOMPARE(Entries(sandbox.StoreFolder()), QStringList{QStringLiteral(".lock")});
}

void RegistrationStoreTest::handlesAreNotGivenAgain() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    std::set<std::uint32_t> given;
    for (int i = 0; i < 20; ++i) {
        const std::uint32_t handle = sandbox.CreateOrFail(Trigger(""));
        QVERIFY(handle != 0);
        QVERIFY2(given.insert(handle).second, "a handle was given twice");
        // Cancelling at once frees the name in the folder. A store that merely looked for an
        // unused number could then give the same one again, which the set above would catch.
        store.Cancel(handle);
    }
}

void RegistrationStoreTest::storeIsPrivateAndWrittenAtomically() {
    DaemonSandbox sandbox;
    // The modes must not depend on the caller's umask.
    const mode_t previous = ::umask(0);
    // With a umask of 0 nothing is masked off, so the modes checked below come from the store's
    // own calls. The old umask is put back before the checks, because a failing QCOMPARE leaves
    // the function at once.
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger(""));
    // Writes the registration a second time, so that the mode and the leftovers are checked for a
    // rewritten file and not just for a new one.
    sandbox.Store().Update(handle, Trigger("1"));
    ::umask(previous);

    QCOMPARE(ModeOf(sandbox.StoreFolder()), mode_t(0700));
    // The parent folder is made by the store as well, and has to be as private as the folder
    // inside it.
    QCOMPARE(ModeOf(sandbox.Path(QStringLiteral("state/tindrel"))), mode_t(0700));
    const QString name = QString::number(handle);
    QCOMPARE(ModeOf(sandbox.StoreFolder() + "/" + name), mode_t(0600));
    // No temporary file is left behind.
    QStringList entries = Entries(sandbox.StoreFolder());
    // The dot sorts before the digits, so the lock comes first and the handle second, whatever the
    // handle is.
    entries.sort();
    QCOMPARE(entries, (QStringList{QStringLiteral(".lock"), name}));
}

void RegistrationStoreTest::refusesUnsafeStoreFolder() {
    DaemonSandbox sandbox;
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger(""));
    // Gives the folder mode 0707. The registration made before ensures that the folder exists and
    // that the update below has something it could change.
    QVERIFY(QFile::setPermissions(sandbox.StoreFolder(), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::WriteOther |
                                                             QFile::ExeOther | QFile::ReadOther));

    const Result<std::uint32_t> created = sandbox.Store().Create(Trigger(""));
    QVERIFY(!created.Ok());
    QVERIFY2(QString::fromStdString(created.Message()).contains(sandbox.StoreFolder()),
             created.Message().c_str());
    // The handle exists, so this failure comes from the folder's mode and not from a missing
    // registration.
    QVERIFY(!sandbox.Store().Update(handle, Trigger("x")).Ok());
}

void RegistrationStoreTest::refusesTriggersItCannotKeep_data() {
    QTest::addColumn<QByteArray>("application");
    // Byte arrays carry a NUL inside the text; the row that uses one gives its length of 3, since
    // a plain C string would end after the first letter.
    QTest::addColumn<QByteArray>("arguments");
    QTest::addColumn<QString>("start");

    QTest::newRow("no application") << QByteArray() << QByteArray("1") << "2999-01-01 00:00:00";
    QTest::newRow("NUL in the arguments")
        << QByteArray("/bin/x") << QByteArray("a\0b", 3) << "2999-01-01 00:00:00";
    // Each number is within the usual range for its field, but February has no day 30: the date
    // has to be checked as a whole.
    QTest::newRow("30 February") << QByteArray("/bin/x") << QByteArray() << "2999-02-30 00:00:00";
    QTest::newRow("hour 24") << QByteArray("/bin/x") << QByteArray() << "2999-01-01 24:00:00";
    QTest::newRow("year 0") << QByteArray("/bin/x") << QByteArray() << "0000-01-01 00:00:00";
    // Far above the 5000 bytes that markIsWrittenInPlace stores with success, so the size itself
    // is the reason for the refusal.
    QTest::newRow("too large") << QByteArray("/bin/x") << QByteArray(70000, 'a')
                               << "2999-01-01 00:00:00";
}

void RegistrationStoreTest::refusesTriggersItCannotKeep() {
    QFETCH(QByteArray, application);
    QFETCH(QByteArray, arguments);
    QFETCH(QString, start);
    DaemonSandbox sandbox;
    WallTime time;
    // The numbers are read without a range check, so that impossible times reach the store as they
    // are: "2999-02-30 00:00:00" becomes month 2 and day 30, and "24:00:00" becomes hour 24.
    std::sscanf(start.toLatin1().constData(), "%d-%d-%d %d:%d:%d", &time.year, &time.month,
                &time.day, &time.hour, &time.minute, &time.second);
    // toStdString copies by length, so a NUL and what follows it arrive in the trigger.
    const RegistrationTrigger trigger{application.toStdString(), arguments.toStdString(), time};

    const Result<std::uint32_t> created = sandbox.Store().Create(trigger);
    QVERIFY(!created.Ok());
    QVERIFY(!created.Message().empty());
    const std::uint32_t good = sandbox.CreateOrFail(Trigger(""));
    // Update has to refuse what Create refuses, or a good registration could be turned into one
    // that cannot be read. The old trigger must then still be in place.
    QVERIFY(!sandbox.Store().Update(good, trigger).Ok());
    QVERIFY(sandbox.Store().Read(good).Value()->trigger == Trigger(""));
}

void RegistrationStoreTest::textsSurviveTheFile_data() {
    QTest::addColumn<QByteArray>("application");
    QTest::addColumn<QByteArray>("arguments");

    QTest::newRow("plain") << QByteArray("/usr/bin/tindrel") << QByteArray("1234");
    QTest::newRow("empty arguments") << QByteArray("/usr/bin/tindrel") << QByteArray();
    // The file holds one field per line, so a newline inside a value must be escaped on writing
    // and restored on reading.
    QTest::newRow("newlines") << QByteArray("/opt/my\napp") << QByteArray("line 1\nline 2\n");
    // After the compiler's own unescaping the application holds a backslash followed by the letter
    // n. It must come back as these two characters and not as a newline; the arguments also end in
    // a lone backslash.
    QTest::newRow("backslashes") << QByteArray("/opt/a\\nb") << QByteArray("\\n \\\\ \\");
    // Written without escaping, the second and third lines of this value would be taken for fields
    // of the record.
    QTest::newRow("looks like a field")
        << QByteArray("/bin/x") << QByteArray("1\narguments 2\nhandle 3");
    QTest::newRow("UTF-8") << QByteArray("/home/ёж/будильник") << QByteArray("Подъём №1");
    // Spaces at either end belong to the value, so the reader may not trim a line.
    QTest::newRow("spaces at the ends") << QByteArray(" /bin/x ") << QByteArray("  ");
}

void RegistrationStoreTest::textsSurviveTheFile() {
    QFETCH(QByteArray, application);
    QFETCH(QByteArray, arguments);
    DaemonSandbox sandbox;
    const RegistrationTrigger trigger{
        application.toStdString(), arguments.toStdString(), {2031, 12, 31, 23, 59, 59}};

    const std::uint32_t handle = sandbox.CreateOrFail(trigger);
    const Result<std::optional<Registration>> read = sandbox.Store().Read(handle);
    QVERIFY2(read.Ok(), read.Message().c_str());
    QVERIFY(read.Value()->trigger == trigger);
    // Every cut of the file is refused, never read as a shorter registration, as one not yet
    // started, or as a ring in an earlier state.
    Registration taken{handle, trigger, Registration::Started{-5, 2}, true};
    // A ring that was shown and that the process with pid 77 and stamp 123456 has taken.
    taken.taken = ProcessStamp{77, 123456};
    // A ring without a started entry: the state is told by which fields are present, so this one
    // has to survive without the others.
    Registration missed{handle, trigger, std::nullopt, true};
    // The reason is free text like the arguments. Built from them, it carries each row's newlines
    // and backslashes through the file too, with one more backslash at its end.
    missed.missed = trigger.arguments + "\\ why";
    // The four shapes a record can have here: waiting, started, taken and missed. The start
    // instant of -5 shows that a time before 1970 keeps its sign.
    for (const Registration& registration :
         {Registration{handle, trigger}, Registration{handle, trigger, {{-5, 2}}}, taken, missed}) {
        const std::string text = RegistrationCodec::Encode(registration);
        const Result<Registration> decoded = RegistrationCodec::Decode(text);
        QVERIFY2(decoded.Ok(), decoded.Message().c_str());
        QVERIFY(decoded.Value().started == registration.started);
        QCOMPARE(decoded.Value().shown, registration.shown);
        QVERIFY(decoded.Value().taken == registration.taken);
        QCOMPARE(decoded.Value().missed, registration.missed);
        // The lengths run from 0 to one less than the whole text. The last cut removes just the
        // final newline, and even that must be refused: the newline proves that the last value is
        // complete.
        for (std::size_t length = 0; length < text.size(); ++length)
            QVERIFY2(!RegistrationCodec::Decode(text.substr(0, length)).Ok(),
                     qPrintable(QStringLiteral("cut at %1").arg(length)));
    }
}

void RegistrationStoreTest::defaultFolderFollowsXdgStateHome() {
    // The environment belongs to the whole process, so both values are saved and put back before
    // the first comparison, which may leave the function.
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    qputenv("XDG_STATE_HOME", "/var/state");
    const std::string explicitFolder = StoreFolder::DefaultPath();
    // A relative path would depend on the working directory of whichever process asks, so it
    // counts as if the variable were not set.
    qputenv("XDG_STATE_HOME", "relative/state");
    const std::string relativeIgnored = StoreFolder::DefaultPath();
    qunsetenv("XDG_STATE_HOME");
    const std::string unset = StoreFolder::DefaultPath();
    qputenv("XDG_STATE_HOME", state);
    qputenv("HOME", home);

    QCOMPARE(explicitFolder, std::string("/var/state/tindrel/registrations"));
    QCOMPARE(relativeIgnored, std::string("/home/someone/.local/state/tindrel/registrations"));
    QCOMPARE(unset, std::string("/home/someone/.local/state/tindrel/registrations"));
}

// Two separate processes create, move and cancel in one folder at the same time. Their reports are
// then compared with what the store holds, so that a lost or doubled change shows up.
void RegistrationStoreTest::twoProcessesAtOnce() {
    DaemonSandbox sandbox;
    constexpr int Calls = 1000;
    // Both are started before either is waited for; starting and waiting in one loop would run
    // them one after the other.
    QProcess workers[2];
    for (QProcess& worker : workers)
        worker.start(QStringLiteral(TINDREL_CLIENT_WORKER_PATH),
                     {sandbox.StoreFolder(), QString::number(Calls), QStringLiteral("/bin/true")});
    // One set for both workers, so a handle that each of them was given once also counts as given
    // twice.
    std::set<std::uint32_t> handles;
    std::map<std::uint32_t, std::string> live;
    for (QProcess& worker : workers) {
        QVERIFY(worker.waitForFinished(120000));
        const QByteArray output = worker.readAllStandardOutput();
        QVERIFY2(worker.exitCode() == 0, output.constData());
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // The output ends in a newline, so the split yields an empty last element with a
            // single field; it is passed over here.
            if (fields.size() < 2)
                continue;
            const std::uint32_t handle = fields[0].toUInt();
            QVERIFY2(handles.insert(handle).second, "a handle was given twice");
            // The third field is read for live lines alone. It holds the arguments the worker last
            // gave, which the store must still have.
            if (fields[1] == "live")
                live[handle] = fields[2].toStdString();
        }
    }

    QCOMPARE(handles.size(), std::size_t(2 * Calls));
    // Each worker cancels a third of its calls, rounded up: (1000 + 2) / 3 is 334 in integer
    // division. That leaves 666 live ones per worker and 1332 in all.
    QCOMPARE(live.size(), std::size_t(2 * (Calls - (Calls + 2) / 3)));
    for (const std::uint32_t handle : handles) {
        const bool isLive = live.count(handle) != 0;
        // Checked in both directions: a cancelled handle must be gone and a live one must be
        // there. The loop goes over the handles of both workers.
        QCOMPARE(sandbox.Store().Exists(handle).Value(), isLive);
        if (isLive)
            QCOMPARE(sandbox.Store().Read(handle).Value()->trigger.arguments, live[handle]);
    }
    // The loop above looks up known handles; this count also catches a registration that no worker
    // reported.
    QCOMPARE(sandbox.Store().Names().Value().size(), live.size());
}

// The daemon marks a registration started before its program starts; until that program claims
// it, no one else may take its handle or move it, but the user may still switch the alarm off.
void RegistrationStoreTest::startedStaysUntilClaimed() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    // Three registrations for three fates: one is never marked, one is started and claimed, and
    // one is started and then switched off.
    const std::uint32_t waiting = sandbox.CreateOrFail(Trigger("waiting"));
    const std::uint32_t claimed = sandbox.CreateOrFail(Trigger("claimed"));
    const std::uint32_t cancelled = sandbox.CreateOrFail(Trigger("cancelled"));
    const Registration started = MarkStartedOrFail(store, claimed);
    MarkStartedOrFail(store, cancelled);
    // The pair is the instant passed to the mark and the number of starts so far, beginning at 1.
    QCOMPARE(started.started, (Registration::Started{1900000000, 1}));
    const QString path = sandbox.StoreFolder() + '/' + QString::number(claimed);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    QVERIFY(before.contains("\nstarted 1900000000 1\n"));

    QVERIFY(store.Exists(claimed).Value());
    // The update of a started registration answers with success although it changes nothing. The
    // caller has made no mistake; the ring under way simply goes first.
    const Result<Done> updated = store.Update(claimed, Trigger("moved", {2999, 5, 5, 5, 5, 5}));
    QVERIFY2(updated.Ok(), updated.Message().c_str());
    QFile again(path);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
    // So is one whose time has come and that the daemon has not started yet: moving it on to the
    // next day would lose the ring.
    const std::uint32_t due = sandbox.CreateOrFail(DaemonSandbox::RecorderAt("due", -5));
    QVERIFY(store.Update(due, Trigger("tomorrow", {2999, 5, 5, 5, 5, 5})).Ok());
    // The answer above was success, so the stored arguments are what shows that the due
    // registration was not moved.
    QCOMPARE(store.Read(due).Value()->trigger.arguments, std::string("due"));
    QVERIFY(store.Cancel(due).Value());
    // A second start of it, as after a crash, counts on from the first.
    QCOMPARE(MarkStartedOrFail(store, claimed).started, (Registration::Started{1900000000, 2}));

    // Claim hands out what the daemon has marked started. A waiting registration, the handle 0 and
    // an unknown handle all give an empty result and not an error.
    QVERIFY(!store.Claim(waiting).Value());
    QVERIFY(store.Exists(waiting).Value());
    QVERIFY(!store.Claim(0).Value());
    QVERIFY(!store.Claim(424242).Value());
    const Result<std::optional<Registration>> claim = store.Claim(claimed);
    QVERIFY2(claim.Ok() && claim.Value(), claim.Message().c_str());
    QVERIFY(claim.Value()->trigger == Trigger("claimed"));
    // Its ring record keeps the handle until the reminder's choice is saved.
    QVERIFY(store.Exists(claimed).Value());
    // The first claim turned the registration into a ring record. Exists still sees the handle
    // through that record, but there is nothing left to claim.
    QVERIFY(!store.Claim(claimed).Value());
    // Ends the ring and with it the last thing that held the handle.
    QVERIFY(store.RingDone(claimed).Value());
    QVERIFY(!store.Exists(claimed).Value());

    QVERIFY(store.Cancel(cancelled).Value());
    QVERIFY(!store.Exists(cancelled).Value());
    QVERIFY(!store.Claim(cancelled).Value());
    // A ring can be missed only once it was started, so a waiting registration is not turned into
    // a missed one and stays listed below.
    QVERIFY(!store.MarkMissed(waiting, "never started").Value());
    QCOMPARE(store.Names().Value(), std::vector<std::string>{std::to_string(waiting)});
}

void RegistrationStoreTest::markIsWrittenInPlace_data() {
    // Which start the checked mark is. With 10, nine marks are made beforehand and the tenth is
    // measured.
    QTest::addColumn<int>("starts");
    // Sets the length of the file. Inserting the first started line moves everything behind it,
    // and 4000 letters with the other fields reach past byte 4096.
    QTest::addColumn<int>("argumentsSize");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("first start") << 1 << 5 << true;
    QTest::newRow("second start") << 2 << 5 << true;
    // Going from 9 to 10 makes the line one byte longer, so the fields behind it move too. The
    // file is short and stays within one page.
    QTest::newRow("count gains a digit") << 10 << 5 << true;
    // The new line would cross into the file's second page: a crash could tear it there.
    QTest::newRow("first start across a page") << 1 << 4000 << false;
    // The line is there already and only its count changes from 1 to 2, near the start of the
    // file, so the length beyond the first page does not matter.
    QTest::newRow("count in the first of two pages") << 2 << 5000 << true;
}

// The daemon's mark goes into the file itself, no new file and no rename, and leaves exactly the
// text the previous release reads.
void RegistrationStoreTest::markIsWrittenInPlace() {
    QFETCH(int, starts);
    QFETCH(int, argumentsSize);
    QFETCH(bool, inPlace);
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    const std::string arguments(std::size_t(argumentsSize), 'a');
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger(arguments));
    for (int start = 1; start < starts; ++start)
        MarkStartedOrFail(store, handle);
    const QString path = sandbox.StoreFolder() + '/' + QString::number(handle);
    // Taken after the earlier marks, since one of them may itself have replaced the file, as the
    // first start of a long registration does.
    const ino_t before = InodeOf(path);

    QCOMPARE(MarkStartedOrFail(store, handle).started, (Registration::Started{1900000000, starts}));
    // Compared with the expectation both ways: a long first start that kept its inode would be as
    // wrong as a short one that changed it.
    QCOMPARE(InodeOf(path) == before, inPlace);
    // The whole file is spelled out, with the started line between the start and the application.
    // Bytes left over from the shorter text, or lost from its end, would show.
    const QByteArray expected =
        "tindrel-registration 1\nhandle " + QByteArray::number(handle) +
        "\nstart 2999-01-01 07:00:00\nstarted 1900000000 " + QByteArray::number(starts) +
        "\napplication /usr/bin/tindrel\narguments " + QByteArray::fromStdString(arguments) + '\n';
    QCOMPARE(Content(path), expected);
    // Holds for both ways of writing; a replacement file has to be given the private mode anew.
    QCOMPARE(ModeOf(path), mode_t(0600));
    QCOMPARE(Entries(sandbox.StoreFolder()).filter(QStringLiteral(".new-")), QStringList());
    // The marked file must be more than equal text: the store itself has to accept it as started.
    QVERIFY(store.Claim(handle).Value());
}

// Two processes are given the same started handles in the same order, so that they compete for
// each one. Every handle must go to exactly one of them, or a reminder would ring twice or not at
// all.
void RegistrationStoreTest::twoClaimersOneWins() {
    DaemonSandbox sandbox;
    constexpr int Count = 200;
    QStringList arguments{sandbox.StoreFolder(), QStringLiteral("claim")};
    for (int i = 0; i < Count; ++i) {
        const std::uint32_t handle = sandbox.CreateOrFail(Trigger(std::to_string(i)));
        MarkStartedOrFail(sandbox.Store(), handle);
        // The handles follow the folder and the word that selects the worker's task, all on one
        // command line that both workers get.
        arguments << QString::number(handle);
    }
    QProcess claimers[2];
    for (QProcess& claimer : claimers)
        claimer.start(QStringLiteral(TINDREL_CLIENT_WORKER_PATH), arguments);

    // Counts how often each handle was reported by either worker. A handle claimed by both would
    // reach 2 and one claimed by neither would be missing.
    std::map<QByteArray, int> claims;
    for (QProcess& claimer : claimers) {
        QVERIFY(claimer.waitForFinished(60000));
        const QByteArray output = claimer.readAllStandardOutput();
        QVERIFY2(claimer.exitCode() == 0, output.constData());
        for (const QByteArray& line : output.split('\n'))
            if (!line.isEmpty())
                ++claims[line];
    }
    // With the check for a count of 1 below, this means that none of the 200 was lost and none was
    // given twice.
    QCOMPARE(claims.size(), std::size_t(Count));
    for (const auto& entry : claims)
        QVERIFY2(entry.second == 1, entry.first.constData());
    QVERIFY(sandbox.Store().Names().Value().empty());
}

// Every change on a full disk fails with the reason, and what was there stays byte for byte.
void RegistrationStoreTest::fullDiskFailsAndKeepsTheOldFile() {
    DaemonSandbox sandbox;
    // Mounted before the store is first used, so that the store's folder is made inside the small
    // file system and Fill affects it.
    const SmallFileSystem disk(sandbox.Path(QStringLiteral("state")));
    if (!disk.Error().isEmpty())
        QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1); mounting needs root")
                             .arg(disk.Error())));
    RegistrationStore& store = sandbox.Store();
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger("before"));
    const QString path = sandbox.StoreFolder() + '/' + QString::number(handle);
    const QByteArray before = Content(path);
    // Content gives an empty array on failure, and two failed readings would compare equal below.
    QVERIFY(!before.isEmpty());
    QVERIFY(disk.Fill());

    const Result<std::uint32_t> created = store.Create(Trigger("new"));
    QVERIFY(!created.Ok());
    QVERIFY2(QString::fromStdString(created.Message()).contains(QStringLiteral("No space left")),
             created.Message().c_str());
    const Result<Done> updated = store.Update(handle, Trigger("after", {2999, 9, 9, 9, 9, 9}));
    QVERIFY(!updated.Ok());
    QVERIFY2(QString::fromStdString(updated.Message()).contains(QStringLiteral("No space left")),
             updated.Message().c_str());
    // The update failed before it touched the registration: the new text has to be complete
    // elsewhere before it takes the old one's place.
    QCOMPARE(Content(path), before);
    // The failed writes must clear away their unfinished files, which would otherwise hold on to
    // space on a disk that has none.
    QCOMPARE(Entries(sandbox.StoreFolder()).filter(QStringLiteral(".new-")), QStringList());
    // The failed Create left no half-made registration under a new handle.
    QCOMPARE(store.Names().Value(), std::vector<std::string>{std::to_string(handle)});

    // With room again, the same update goes through.
    QVERIFY(disk.Empty());
    QVERIFY(store.Update(handle, Trigger("after", {2999, 9, 9, 9, 9, 9})).Ok());
    QCOMPARE(store.Read(handle).Value()->trigger.arguments, std::string("after"));

    // The daemon's mark must not keep an alarm from ringing: it goes over the file in place.
    QVERIFY(disk.Fill());
    const auto marked =
        store.MarkStarted(handle, 1900000000, [](const Registration&) { return true; });
    QVERIFY2(marked.Ok(), marked.Message().c_str());
    QCOMPARE(store.Read(handle).Value()->started, (Registration::Started{1900000000, 1}));
    // The claim has to work on the full disk as well, or the alarm would be marked started and
    // still not ring.
    QVERIFY(store.Claim(handle).Value());
}

// Many moves with one flush: each is answered as its own Update would be, a failure stays its
// own, and a started one is left as it is.
void RegistrationStoreTest::updateManyAnswersEachInOrder() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    // Created without waiting for the disk, as its real trigger follows in the batch below. It
    // must still be an ordinary registration that UpdateMany can move.
    const Result<std::uint32_t> parked =
        store.Create(Trigger(""), RegistrationStore::Durability::Later);
    QVERIFY2(parked.Ok(), parked.Message().c_str());
    const std::uint32_t moved = parked.Value();
    const std::uint32_t unchanged = sandbox.CreateOrFail(Trigger("same"));
    // Its time is long past and it is marked started too, so the batch must leave it to its ring.
    const std::uint32_t started = sandbox.CreateOrFail(Trigger("started", {2020, 1, 1}));
    MarkStartedOrFail(store, started);
    const std::uint32_t gone = sandbox.CreateOrFail(Trigger(""));
    QVERIFY(store.Cancel(gone).Value());
    const QString unchangedPath = sandbox.StoreFolder() + '/' + QString::number(unchanged);
    const ino_t unchangedInode = InodeOf(unchangedPath);

    const RegistrationTrigger later = Trigger(std::to_string(moved), {2999, 2, 3, 4, 5, 6});
    // The answers come back in the order of the requests, so the indexes below match these four
    // lines. The one that must fail stands third, with another behind it to show that the batch
    // goes on.
    const std::vector<Result<Done>> answers = store.UpdateMany({{moved, later},
                                                                {unchanged, Trigger("same")},
                                                                {gone, Trigger("again")},
                                                                {started, Trigger("moved on")}});
    QCOMPARE(answers.size(), size_t(4));
    QVERIFY2(answers[0].Ok(), answers[0].Message().c_str());
    QVERIFY(answers[1].Ok());
    QVERIFY(!answers[2].Ok());
    // As with Update, a started registration gives success although it is not moved; its arguments
    // are checked below.
    QVERIFY(answers[3].Ok());
    QVERIFY(store.Read(moved).Value()->trigger == later);
    QCOMPARE(InodeOf(unchangedPath), unchangedInode); // nothing written for it
    QVERIFY(!store.Exists(gone).Value());
    QCOMPARE(store.Read(started).Value()->trigger.arguments, std::string("started"));
    QCOMPARE(Entries(sandbox.StoreFolder()).filter(QStringLiteral(".new-")), QStringList());
}

// A process that keeps the store's lock fails every change after the bound, naming the lock, and
// changes nothing; once it lets go, the same change goes through.
void RegistrationStoreTest::stuckLockIsGivenUpWithItsName() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger("before"));
    // Shortens the wait for the lock to 300 milliseconds, as three calls in a row run into it.
    qputenv("TINDREL_LOCK_WAIT_MS", "300");
    // Restores the environment on every way out, including the early return of a failing check, so
    // that later tests wait for the usual time.
    const auto restore = qScopeGuard([] { qunsetenv("TINDREL_LOCK_WAIT_MS"); });
    FileDescriptor stuck = sandbox.HoldStoreLock();

    QElapsedTimer waited;
    waited.start();
    const Result<std::uint32_t> created = store.Create(Trigger("new"));
    // Only a lower bound: the call must have waited, while a busy machine may make it take longer.
    // Only the first of the three calls is timed.
    QVERIFY(waited.elapsed() >= 300);
    const Result<Done> updated = store.Update(handle, Trigger("after"));
    const Result<bool> cancelled = store.Cancel(handle);
    for (const std::string& message : {created.Message(), updated.Message(), cancelled.Message()})
        QVERIFY2(QString::fromStdString(message).contains(
                     sandbox.StoreFolder() + QStringLiteral("/.lock: gave up waiting")),
                 message.c_str());
    QVERIFY(!created.Ok() && !updated.Ok() && !cancelled.Ok());
    // The lock is still held at this point, so this also shows that reading does not need it.
    QCOMPARE(store.Read(handle).Value()->trigger.arguments, std::string("before"));
    QCOMPARE(Entries(sandbox.StoreFolder()).filter(QStringLiteral(".new-")), QStringList());

    // Closing the descriptor lets go of the lock, and the same store object then works without
    // being made anew.
    stuck.Reset();
    QVERIFY(store.Update(handle, Trigger("after")).Ok());
    QCOMPARE(store.Read(handle).Value()->trigger.arguments, std::string("after"));
}

// A ring from its claim to its end, with a taker that dies, a take-over, the ring's own Off, the
// alarm registered anew meanwhile, and the user's switch-off of a missed ring.
void RegistrationStoreTest::ringRecordFollowsEachStep() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger("today"));
    MarkStartedOrFail(store, handle);
    QProcess reminder; // takes the ring and ends with it taken
    reminder.start(QStringLiteral(TINDREL_CLIENT_WORKER_PATH),
                   {sandbox.StoreFolder(), QStringLiteral("take"), QString::number(handle)});
    // The worker has ended by now, so the process named in the ring record no longer runs. The
    // steps below rest on that.
    QVERIFY(reminder.waitForFinished(DaemonProcess::WaitMs));
    QCOMPARE(reminder.readAllStandardOutput(), QByteArray::number(handle) + '\n');

    QVERIFY(store.Exists(handle).Value());
    // Names lists the registrations still to start; a ring record keeps its handle in Exists but
    // is not listed.
    QVERIFY(store.Names().Value().empty());
    const RegistrationStore::Rings rings = store.MissedRings().Value();
    QCOMPARE(rings.missed.size(), std::size_t(1));
    // No one marked this ring as missed. The store finds that its taker is gone and gives the
    // reason itself, made from the stamp of that process.
    QCOMPARE(*rings.missed[0].missed, RegistrationStore::GoneTaker(*rings.missed[0].taken));
    QVERIFY(rings.missed[0].trigger == Trigger("today"));
    QVERIFY(!store.Claim(handle).Value()); // the daemon did not start it again
    // A start cancels the Off that the reminder saved: the ring it showed stays.
    QVERIFY(store.Cancel(handle).Ok());
    // The ring was shown, so Cancel left its record in place although it answered with success.
    QVERIFY(store.ReadRing(handle).Value()->shown);

    const Result<std::optional<Registration>> taken = store.TakeMissed(handle);
    QVERIFY2(taken.Ok() && taken.Value(), taken.Message().c_str());
    // The ring now names this process as its taker. Since that one is alive, a second attempt
    // finds nothing to take and the ring is no longer listed as missed.
    QVERIFY(taken.Value()->taken == ProcessStamp::Self());
    QVERIFY(!store.TakeMissed(handle).Value());
    QVERIFY(store.MissedRings().Value().missed.empty());
    // The ring's own Off leaves the ring; the alarm may be registered anew under its handle.
    QVERIFY(store.Cancel(handle).Ok());
    QVERIFY(store.ReadRing(handle).Value());
    // Update fails for a handle that is gone, but here the ring record still holds it, so the
    // alarm is registered again under the same handle. Registration and ring now exist side by
    // side.
    QVERIFY(store.Update(handle, Trigger("tomorrow")).Ok());
    QVERIFY(store.Read(handle).Value()->trigger == Trigger("tomorrow"));
    // Removes the ring alone. The second call finds nothing, and the registration made meanwhile
    // is untouched.
    QVERIFY(store.RingDone(handle).Value());
    QVERIFY(!store.RingDone(handle).Value());
    QVERIFY(!store.ReadRing(handle).Value());
    QVERIFY(store.Read(handle).Value()->trigger == Trigger("tomorrow"));

    // A missed ring the user switches off is gone with its alarm's registration.
    MarkStartedOrFail(store, handle);
    // Turns the started registration into a ring with the given reason in one step: afterwards the
    // ring can be read and the registration cannot.
    QVERIFY(store.MarkMissed(handle, "no display").Value());
    QCOMPARE(*store.ReadRing(handle).Value()->missed, std::string("no display"));
    QVERIFY(!store.Read(handle).Value());
    // Unlike the ring kept above, this one was never shown, and Cancel removes it.
    QVERIFY(store.Cancel(handle).Value());
    QVERIFY(!store.Exists(handle).Value());
    QCOMPARE(Entries(sandbox.StoreFolder()), QStringList{QStringLiteral(".lock")});
}

// A reminder killed with its notification up leaves the notification's id in the ring record
// through every later step, for the next process to take it down; one killed after the user's
// choice was saved leaves a ring that is done, not missed.
void RegistrationStoreTest::killedReminderLeavesWhatTheNextNeeds() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    // Starts the alarm and lets a worker process take it up to the named step, then end. True
    // means that the worker ended in time and printed its handle, so the step was reached.
    const auto killedAfter = [&](const char* step, std::uint32_t handle) {
        MarkStartedOrFail(store, handle);
        QProcess reminder;
        reminder.start(QStringLiteral(TINDREL_CLIENT_WORKER_PATH),
                       {sandbox.StoreFolder(), QString::fromLatin1(step), QString::number(handle)});
        return reminder.waitForFinished(DaemonProcess::WaitMs) &&
               reminder.readAllStandardOutput() == QByteArray::number(handle) + '\n';
    };
    const std::uint32_t shown = sandbox.CreateOrFail(Trigger("shown"));
    QVERIFY(killedAfter("show", shown));
    // The ring names the worker as its taker, and only the taker may change the notification kept
    // in it.
    QVERIFY(!store.KeepNotification(shown, 7, ":1.7@bus").Value()); // not this process's ring
    const RegistrationStore::Rings rings = store.MissedRings().Value();
    QCOMPARE(rings.missed.size(), std::size_t(1));
    // The number the worker put into the record before it ended.
    QCOMPARE(rings.missed[0].notification, 4242u);
    // The alarm's next occurrence, claimed in the place of the left one, closes it.
    QVERIFY(store.Update(shown, Trigger("next")).Ok());
    MarkStartedOrFail(store, shown);
    // The claim puts a new ring in the place of the old one and carries over the old notification
    // and its server, or nobody could take that notification down any more.
    const Result<std::optional<Registration>> next = store.Claim(shown);
    QVERIFY2(next.Ok() && next.Value(), next.Message().c_str());
    QCOMPARE(next.Value()->notification, 4242u);
    QCOMPARE(next.Value()->notificationServer, std::string(":1.42@0123456789abcdef"));
    // Accepts whichever ring it is given, so the mark below goes through although this process
    // took the ring and is still running.
    const auto gone = [](const Registration&) { return true; };
    QVERIFY(store.MarkRingMissed(shown, "its reminder ended", gone).Value());
    // Starts the missed ring again without a registration. The claim that follows must still find
    // the notification kept since the first reminder.
    QVERIFY(store.MarkRingStarted(shown, 1900000001).Ok());
    const Result<std::optional<Registration>> claimed = store.Claim(shown);
    QVERIFY2(claimed.Ok() && claimed.Value(), claimed.Message().c_str());
    QCOMPARE(claimed.Value()->notification, 4242u);
    // Allowed now that this process is the taker; the new number replaces 4242.
    QVERIFY(store.KeepNotification(shown, 4300, ":1.43@0123456789abcdef").Value());
    QCOMPARE(store.ReadRing(shown).Value()->notification, 4300u);
    QVERIFY(store.RingAnswered(shown, true).Value());
    // The answer can be taken back, so that a ring whose result was not saved does not pass for
    // done.
    QVERIFY(store.RingAnswered(shown, false).Value()); // its save failed: it rings again
    QVERIFY(!store.ReadRing(shown).Value()->answered);
    QVERIFY(store.RingDone(shown).Value());

    const std::uint32_t answered = sandbox.CreateOrFail(Trigger("answered"));
    QVERIFY(killedAfter("answer", answered));
    QVERIFY(store.ReadRing(answered).Value()->answered);
    // Its taker has ended just as in the first half, but the recorded answer outweighs that:
    // nothing is left for the user to be told.
    QVERIFY(store.MissedRings().Value().missed.empty());
    QVERIFY(!store.TakeMissed(answered).Value());
    // Even an explicit mark does not turn an answered ring into a missed one.
    QVERIFY(!store.MarkRingMissed(answered, "its reminder ended", gone).Value());
    // By now one of the calls above has cleared the finished record away, so no RingDone is
    // needed.
    QVERIFY(!store.ReadRing(answered).Value());
    QCOMPARE(Entries(sandbox.StoreFolder()), QStringList{QStringLiteral(".lock")});
}

// The files this release's predecessor wrote are read and served as they are.
void RegistrationStoreTest::previousFormatIsRead() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    QVERIFY(store.Cancel(sandbox.CreateOrFail(Trigger(""))).Ok()); // makes the folder
    // The first file holds a waiting registration and the second a started one, so reading, moving
    // and claiming all meet the older format.
    for (const char* name : {"1192245808", "1192245809"}) {
        const QString path = sandbox.StoreFolder() + '/' + name;
        QVERIFY(QFile::copy(QFINDTESTDATA(QStringLiteral("../data/store-format-1/") + name), path));
        // A copy takes on the mode of its source, so the files are given the mode the store uses
        // for its own.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString waitingPath = sandbox.StoreFolder() + QStringLiteral("/1192245808");
    const QByteArray waitingBytes = Content(waitingPath);

    const Result<std::optional<Registration>> waiting = store.Read(1192245808);
    QVERIFY2(waiting.Ok() && waiting.Value(), waiting.Message().c_str());
    QVERIFY(waiting.Value()->trigger == Trigger("waiting one", {2030, 3, 31, 7, 30, 0}));
    QVERIFY(!waiting.Value()->started);
    QVERIFY(store.Update(1192245808, Trigger("waiting one", {2030, 3, 31, 7, 30, 0})).Ok());
    // The update named the trigger already stored, so the file must not have been rewritten, not
    // even as equal content in another form.
    QCOMPARE(Content(waitingPath), waitingBytes);
    // Can be claimed without a mark, because the file already carries one from its earlier start.
    const Result<std::optional<Registration>> claimed = store.Claim(1192245809);
    QVERIFY2(claimed.Ok() && claimed.Value(), claimed.Message().c_str());
    // The newline and the backslash are escaped in the file and must come back as single
    // characters.
    QCOMPARE(claimed.Value()->trigger.arguments, std::string("started one\nwith a newline \\"));
    QCOMPARE(claimed.Value()->trigger.start, (WallTime{2020, 1, 2, 3, 4, 5}));
    // A registration that holds no new state is written as the previous release reads it.
    QVERIFY(store.Update(1192245808, Trigger("moved")).Ok());
    QVERIFY(Content(waitingPath).startsWith("tindrel-registration 1\n"));
}

// A file of a later format is never written over or removed: every change of it fails and says
// why, and it stays byte for byte.
void RegistrationStoreTest::laterFormatIsLeftAlone() {
    DaemonSandbox sandbox;
    RegistrationStore& store = sandbox.Store();
    QVERIFY(store.Cancel(sandbox.CreateOrFail(Trigger(""))).Ok());
    // The first line alone must decide: the third one is no field this reader knows, yet the error
    // has to name the later format and not a corrupt line.
    const QByteArray later = "tindrel-registration 4\nhandle 777\nsomething new\n";
    // One file stands for a registration and the other for a ring record, since both kinds are
    // read and changed by different calls.
    for (const QString& name : {QStringLiteral("777"), QStringLiteral("778.ring")}) {
        QFile file(sandbox.StoreFolder() + '/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(later);
    }

    const Result<std::optional<Registration>> read = store.Read(777);
    QVERIFY(!read.Ok());
    QVERIFY2(RegistrationCodec::IsLaterFormat(read.Message()), read.Message().c_str());
    // The handle counts as taken although its file cannot be read. Treated as free, it could be
    // given to another alarm.
    QVERIFY(store.Exists(777).Value());
    const Result<Done> updated = store.Update(777, Trigger("x"));
    const Result<bool> cancelled = store.Cancel(777);
    const Result<bool> ringCancelled = store.Cancel(778);
    const Result<std::optional<Registration>> claimed = store.Claim(778);
    // Changes through either file have to name the format they met, so that the message tells the
    // user why nothing was done.
    for (const std::string& message :
         {updated.Message(), cancelled.Message(), ringCancelled.Message(), claimed.Message()})
        QVERIFY2(QString::fromStdString(message).contains(
                     QStringLiteral("written in a later format (\"tindrel-registration 4\")")),
                 message.c_str());
    // Listing the rings does not fail as a whole because of one unreadable record; it is reported
    // beside the rings that could be read.
    QVERIFY(!store.MissedRings().Value().problems.empty());
    QCOMPARE(Content(sandbox.StoreFolder() + QStringLiteral("/777")), later);
    QCOMPARE(Content(sandbox.StoreFolder() + QStringLiteral("/778.ring")), later);
    QCOMPARE(Entries(sandbox.StoreFolder()).filter(QStringLiteral(".new-")), QStringList());
}

// Makes a main with a QCoreApplication, so the tests run without a display. The slot defined below
// it belongs to the same class and is run like the others.
QTEST_GUILESS_MAIN(RegistrationStoreTest)
#include "RegistrationStoreTest.moc"

// What the clock going back needs: per handle, the latest occurrence that rang, in a hidden file
// of its own that a previous release never reads, beside a registration that stays format 1.
void RegistrationStoreTest::rangRecordKeepsTheLatestOccurrence() {
    DaemonSandbox sandbox;
    // Used for one step only. Where it cannot be mounted, the rest of the test runs on the
    // ordinary folder, so there is no skip here.
    const SmallFileSystem disk(sandbox.Path(QStringLiteral("state")));
    RegistrationStore& store = sandbox.Store();
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger("tomorrow"));
    const QString registration = sandbox.StoreFolder() + '/' + QString::number(handle);
    const QString record =
        sandbox.StoreFolder() + QStringLiteral("/.rang-") + QString::number(handle);
    const QByteArray before = Content(registration);
    // All three are at 02:30, yet the instants differ by 86400 seconds from the 26th to the 27th
    // and by 90000 from the 27th to the 28th: a day of 25 hours, on which the clock goes back.
    const RangRecord::Rang first{{2030, 10, 27, 2, 30, 0}, 1919556600};
    const RangRecord::Rang earlier{{2030, 10, 26, 2, 30, 0}, 1919470200};
    const RangRecord::Rang next{{2030, 10, 28, 2, 30, 0}, 1919646600};

    QVERIFY(!store.LastRang(handle).Value());
    QVERIFY(store.NoteRang(handle, first).Ok());
    QCOMPARE(*store.LastRang(handle).Value(), first);
    QCOMPARE(ModeOf(record), mode_t(0600));
    QCOMPARE(Content(record), QByteArray("tindrel-rang 1\noccurrence 2030-10-27 02:30:00\n"
                                         "instant 1919556600\n"));
    // The note goes to its own file alone. The registration keeps every byte, and Names does not
    // take the hidden record for another alarm.
    QCOMPARE(Content(registration), before);
    QVERIFY(before.startsWith("tindrel-registration 1\n"));
    QCOMPARE(store.Names().Value(), std::vector<std::string>{std::to_string(handle)});
    // A missed ring rung late does not lower the floor.
    QVERIFY(store.NoteRang(handle, earlier).Ok());
    // The earlier occurrence was accepted without an error but did not replace the later one: the
    // record only moves forward.
    QCOMPARE(*store.LastRang(handle).Value(), first);

    // A full disk does not keep the next occurrence from being noted: it goes over the old one.
    if (disk.Error().isEmpty()) {
        QVERIFY(disk.Fill());
        const Result<Done> noted = store.NoteRang(handle, next);
        QVERIFY2(noted.Ok(), noted.Message().c_str());
        // The new text has the same length as the old, as both have a full date and a ten-digit
        // instant.
        QCOMPARE(*store.LastRang(handle).Value(), next);
        QVERIFY(disk.Empty());
    } else {
        // Notes the same occurrence without the full disk, so that the steps below start from the
        // same state either way.
        QVERIFY(store.NoteRang(handle, next).Ok());
    }
    QCOMPARE(Entries(sandbox.StoreFolder()).filter(QStringLiteral(".new-")), QStringList());

    // A record it cannot read (of a later format, say) is said so, and left as it is.
    QFile later(record);
    QVERIFY(later.open(QIODevice::WriteOnly | QIODevice::Truncate));
    later.write("tindrel-rang 2\noccurrence 2030-10-28 02:30:00\n");
    later.close();
    const QByteArray laterText = Content(record);
    const auto unreadable = store.LastRang(handle);
    QVERIFY(!unreadable.Ok());
    // The message has to name the file, since the user can only deal with it by hand.
    QVERIFY2(QString::fromStdString(unreadable.Message()).contains(record),
             unreadable.Message().c_str());
    // Replacing the record would lose what a later release wrote, so both noting and forgetting
    // must fail while it is there.
    QVERIFY(!store.NoteRang(handle, next).Ok());
    QVERIFY(!store.ForgetRang(handle).Ok());
    QCOMPARE(Content(record), laterText);
    // The store refuses to remove it, so the test does; otherwise the steps below would fail on
    // the same record.
    QVERIFY(QFile::remove(record));

    QVERIFY(store.NoteRang(handle, first).Ok());
    // Answers true as there was a record to remove, after which LastRang is empty again and not an
    // error.
    QVERIFY(store.ForgetRang(handle).Value());
    QVERIFY(!store.LastRang(handle).Value());
    QVERIFY(store.NoteRang(handle, first).Ok());
    // Switched off or deleted, the alarm leaves nothing behind.
    QVERIFY(store.Cancel(handle).Value());
    QVERIFY(!store.LastRang(handle).Value());
    // Both the registration and its hidden record are gone, which a listing without hidden entries
    // could not show.
    QCOMPARE(Entries(sandbox.StoreFolder()), QStringList{QStringLiteral(".lock")});
}
