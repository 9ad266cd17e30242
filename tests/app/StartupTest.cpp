// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "FakeMainWindow.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

// Drives CAlarmApp through its start, PrepareStart and then OpenMainWindow, and checks what that
// leaves in the alarm file, the notification service's call log, the daemon and the window. A test
// first sets the scene (WriteAlarms, raw bytes in DataFile(), or fields of the service) and only
// then builds the program with App(), because PrepareStart reads that state. The window comes from
// the factory passed in App(), so the window member stays null until OpenMainWindow has run the
// factory.
class StartupTest : public AppFixture {
    Q_OBJECT

    FakeMainWindow* window = nullptr;
    int aboutBoxes = 0;

    std::unique_ptr<CAlarmApp> App(const QString& commandLine = QString()) {
        return std::make_unique<CAlarmApp>(commandLine, ExecutablePath(),
                                           Services(
                                               [this](CAlarmApp& app) {
                                                   auto made =
                                                       std::make_unique<FakeMainWindow>(app.Book());
                                                   // Taken before made is returned and ownership goes
                                                   // with it. The raw pointer owns nothing and dangles
                                                   // once the receiver destroys the window.
                                                   window = made.get();
                                                   return made;
                                               },
                                               nullptr, [this] { ++aboutBoxes; }));
    }

    // Each pair becomes one alarm in list order, so a pair's position is its row in the file.
    // Handle 0 stands for an alarm that has no registration yet.
    void WriteAlarms(const QList<QPair<quint8, quint32>>& stateAndHandle) {
        AlarmTable table;
        for (const auto& [state, handle] : stateAndHandle) {
            Alarm alarm(clock);
            alarm.state = state;
            alarm.handle = handle;
            table.Append(alarm);
        }
        // On failure QVERIFY returns from this helper only: the test is marked as failed, but its
        // body runs on.
        QVERIFY(SaveFile(table));
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees the window
    // pointer of the one before.
    void init() {
        Reset();
        window = nullptr;
    }

    void firstStartWithoutAFile() {
        auto app = App();
        QVERIFY(app->PrepareStart());
        QCOMPARE(app->Book().Alarms().Count(), 0);
        QCOMPARE(app->Book().Path(), DataFile());
        QCOMPARE(app->SettingsPath(), dir->filePath(QStringLiteral("settings.xml")));
        QVERIFY(service.calls.isEmpty());
        // A missing file counts as an empty list, and a start with nothing to register does not
        // create it.
        QVERIFY(!QFile::exists(DataFile()));
        QCOMPARE(daemon->starts, 1);
    }

    void plainStartRegistersInTableOrder() {
        // The service knows handle 5 but not 99. Counting on from 6 keeps new handles apart from
        // 5.
        service.registrations.insert(5, {});
        service.nextHandle = 6;
        WriteAlarms({{Once, 0}, {Off, 0}, {Always, 5}, {Once, 99}});
        auto app = App();
        // The first pass goes down the rows: row 0 has no handle and gets 6, row 1 is off and is
        // skipped, row 2 finds 5 still there, row 3 finds 99 gone and gets 7. The second pass goes
        // down them again: 6 is updated, the off row is cancelled with its 0, then 5 and 7 are
        // updated.
        QVERIFY(app->PrepareStart());
        // New handles are created parked, saved once, and only then given their times.
        QCOMPARE(service.calls,
                 QStringList({"create", "exists 5", "exists 99", "create", "update 6 6", "cancel 0",
                              "update 5 5", "update 7 7"}));
        const AlarmTable saved = OnDisk();
        QCOMPARE(saved.Count(), 4);
        QCOMPARE(
            QList<quint32>({saved[0].handle, saved[1].handle, saved[2].handle, saved[3].handle}),
            QList<quint32>({6, 0, 5, 7}));
    }

    void plainStartWhileTheMainWindowRuns() {
        WriteAlarms({{Once, 0}});
        // Plays the main window that is already running. It has to listen before PrepareStart,
        // whose answer depends on finding it.
        InstanceChannel running(dir->filePath(QStringLiteral("run/")));
        QVERIFY(running.Listen());
        QSignalSpy front(&running, &InstanceChannel::FrontRequested);

        auto app = App();
        QVERIFY(!app->PrepareStart());
        // wait() counts only a signal that arrives while it runs, so the message must be delivered
        // by this event loop and not within PrepareStart.
        QVERIFY(front.wait(5000));
        QCOMPARE(app->Book().Alarms().Count(), 0); // nothing read
        QVERIFY(app->Book().Path().isEmpty());
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(daemon->starts, 0);
    }

    // Another main window came up between this start's check and its window: it is told, and
    // this start opens none.
    void mainWindowThatLostTheRaceTellsTheOther() {
        auto app = App();
        // Has to come before Listen(): at this point the start must still find nobody and go on.
        QVERIFY(app->PrepareStart());
        InstanceChannel running(dir->filePath(QStringLiteral("run/")));
        QVERIFY(running.Listen());
        QSignalSpy front(&running, &InstanceChannel::FrontRequested);
        QSignalSpy changed(&running, &InstanceChannel::AlarmsChanged);
        QVERIFY(!app->OpenMainWindow());
        // init cleared the pointer, so null here shows that the window factory never ran.
        QVERIFY(window == nullptr);
        QTRY_COMPARE(front.count(), 1);
        QTRY_COMPARE(changed.count(), 1);
    }

    void mainWindowAnswersTheChannel() {
        auto app = App();
        QVERIFY(app->PrepareStart());
        QVERIFY(app->OpenMainWindow());
        QCOMPARE(window->shown, 1);
        InstanceChannel other(dir->filePath(QStringLiteral("run/")));
        QVERIFY(other.Send(InstanceChannel::Message::Front));
        QVERIFY(other.Send(InstanceChannel::Message::AlarmsChanged));
        // Read before QTRY_COMPARE runs the event loop that delivers the two messages; a later
        // reading could already include the change being counted.
        const int changesBefore = window->changes;
        QTRY_COMPARE(window->raised, 1);
        QTRY_COMPARE(window->changes, changesBefore + 1); // the file read again
    }

    // The file holds every new handle before its registration can fire, and takes one save.
    void newHandlesReachTheFileBeforeTheirTimes() {
        WriteAlarms({{Once, 0}, {Always, 0}, {Once, 0}});
        QList<QList<quint32>> onDiskAtUpdates;
        // Reads the file at the moment of each update. Looking only after the start could not tell
        // whether the save came before or after the updates.
        service.onUpdate = [&] {
            const AlarmTable table = OnDisk();
            onDiskAtUpdates.append({table[0].handle, table[1].handle, table[2].handle});
        };
        // The program is a temporary and is gone after this statement; the checks below use only
        // the fixture's log and the lists captured during the updates.
        QVERIFY(App()->PrepareStart());
        QCOMPARE(service.calls, QStringList({"create", "create", "create", "update 1 1",
                                             "update 2 2", "update 3 3"}));
        for (const QList<quint32>& onDisk : onDiskAtUpdates)
            QCOMPARE(onDisk, QList<quint32>({1, 2, 3}));
    }

    // A save that fails changes nothing in the store: no registration is left without its alarm.
    void failedSaveLeavesNoRegistrationAndIsShown() {
        auto app = App();
        QVERIFY(app->PrepareStart());
        app->OpenMainWindow();
        // Opening the window may already have counted changes, so the test compares differences
        // from here.
        const int shownBefore = window->changes;
        // Lives until the end of the test, so the settings save further down fails under it as
        // well.
        const FileSizeLimit nothingWritten(0);
        const bool saved = app->Book().Add(Alarm());
        QVERIFY(!saved);
        QVERIFY(service.registrations.isEmpty());
        // The registration is created before the save because the file has to hold its handle.
        // When the save fails, handle 1 is cancelled again, and no update has given it a time.
        QCOMPARE(service.calls, QStringList({"create", "cancel 1"}));
        QCOMPARE(window->changes, shownBefore + 1);
        QVERIFY(app->Book().ProblemMessages().join('\n').contains(
            QStringLiteral("Не удалось сохранить изменения на диск")));

        QVERIFY(!app->ChangeSettings(app->CurrentSettings()));
        QCOMPARE(window->changes, shownBefore + 2);
    }

    // A file that is there but cannot be read is no first start: the user is told, the file is
    // kept byte for byte, and the list the user goes on with is saved in its place.
    void unreadableFileIsKeptWhenTheUserGoesOn_data() {
        QTest::addColumn<QByteArray>("bytes");
        const auto fixture = [](const char* name) {
            QFile file(QFINDTESTDATA(QStringLiteral("../data/encodings/") + name));
            // A fixture that cannot be opened yields empty bytes, which the test rejects first
            // thing, so a missing fixture cannot pass for an unreadable alarm file.
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        for (const char* name : {"cut.xml", "not-xml.txt", "doctype-entity.xml", "wrong-bytes.xml",
                                 "unknown-encoding.xml"})
            QTest::newRow(name) << fixture(name);
        // The spaces alone fill the bound and the two tags add 8 + 9 = 17 bytes. The content is
        // well-formed XML, so size is the only reason to refuse it.
        QTest::newRow("over the size bound")
            << QByteArray("<Alarms>") + QByteArray(XmlDocument::MaxFileSize, ' ') + "</Alarms>";
    }
    void unreadableFileIsKeptWhenTheUserGoesOn() {
        QFETCH(QByteArray, bytes);
        QVERIFY(!bytes.isEmpty());
        QFile file(DataFile());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closing flushes the bytes to disk before the program reads them.
        file.close();
        auto app = App();
        QVERIFY(app->PrepareStart());
        app->OpenMainWindow();
        QVERIFY(app->Book().ProblemMessages().join('\n').contains(
            QStringLiteral("Файл напоминаний не удаётся прочитать")));
        QCOMPARE(app->Book().Alarms().Count(), 0);

        // The first save after the failed read. It replaces the file at DataFile(), so the old
        // bytes must have been set aside by then.
        QVERIFY(app->Book().Add(Alarm(clock)));
        QCOMPARE(OnDisk().Count(), 1);
        // The end of the copy's name varies, hence the pattern; exactly one match is expected.
        const QStringList kept =
            QDir(dir->path()).entryList({QStringLiteral("alarms.xml.unreadable-*")});
        QCOMPARE(kept.size(), 1);
        QFile copy(dir->filePath(kept[0]));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == bytes);
    }

    // It rings with the default sound; the list says so before it rings.
    void missingSoundIsMarked() {
        AlarmTable table;
        Alarm alarm(clock);
        // Nothing creates this file in the test's folder, so the path is well formed but leads
        // nowhere.
        alarm.file = dir->filePath(QStringLiteral("gone.wav"));
        table.Append(alarm);
        QVERIFY(SaveFile(table));
        auto app = App();
        QVERIFY(app->PrepareStart());
        const AlarmBook& book = app->Book();
        QVERIFY(book.AlarmProblem(book.Alarms()[0], clock.Now())
                    .startsWith(QStringLiteral("Файл звука не найден")));
    }

    // What the store said travels with the mark of the alarm it concerns.
    void storeReasonReachesTheProblems() {
        WriteAlarms({{Once, 0}});
        // Must be set before PrepareStart, which is where the alarm with handle 0 asks for its
        // registration.
        service.failCreate = true;
        auto app = App();
        QVERIFY(app->PrepareStart());
        const AlarmBook& book = app->Book();
        QVERIFY(book.AlarmProblem(book.Alarms()[0], clock.Now()).contains(service.failure));
        QVERIFY(book.ProblemMessages().join('\n').contains(service.failure));
    }

    void schedulerProblemIsShownAndMarksEveryAlarm() {
        // One alarm that is on and one that is off, since the scheduler's problem concerns only
        // the first.
        WriteAlarms({{Once, 0}, {Off, 0}});
        auto app = App();
        QVERIFY(app->PrepareStart());
        app->OpenMainWindow();
        const int shownBefore = window->changes;
        daemon->SetProblem(QStringLiteral("нет планировщика"));
        QCOMPARE(window->changes, shownBefore + 1);
        const AlarmBook& book = app->Book();
        // Compares the whole list: the shared problem appears once, not once per alarm it marks.
        QCOMPARE(book.ProblemMessages(), QStringList({"нет планировщика"}));
        QCOMPARE(book.AlarmProblem(book.Alarms()[0], clock.Now()),
                 QStringLiteral("нет планировщика"));
        QVERIFY(book.AlarmProblem(book.Alarms()[1], clock.Now()).isEmpty()); // off: nothing to ring
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
