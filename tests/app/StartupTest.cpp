#include "CountingNotificationService.h"
#include "FakeDevices.h"
#include "FakeMainWindow.h"
#include "PinnedClock.h"
#include "app/CAlarmApp.h"
#include "platform/InstanceChannel.h"
#include "storage/AlarmFile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT

    PinnedClock clock{DateTime::FromFields(2026, 5, 4, 6, 0, 0)};
    CountingNotificationService service;
    FakeDevices devices;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<InstanceChannel> channel;
    FakeMainWindow* window = nullptr;
    int schedulerStarts = 0;
    int aboutBoxes = 0;

    QString DataFile() const { return dir->filePath(QStringLiteral("alarms.xml")); }

    std::unique_ptr<CAlarmApp> App(const QString& commandLine = QString()) {
        return std::make_unique<CAlarmApp>(
            commandLine, dir->filePath(QStringLiteral("tindrel")),
            CAlarmApp::Services{service, clock, *channel, devices,
                                [this](CAlarmApp&) {
                                    auto made = std::make_unique<FakeMainWindow>();
                                    window = made.get();
                                    return made;
                                },
                                nullptr, [this] { ++schedulerStarts; }, [this] { ++aboutBoxes; }});
    }

    void WriteAlarms(const QList<QPair<quint8, quint32>>& stateAndHandle) {
        AlarmTable table;
        for (const auto& [state, handle] : stateAndHandle) {
            Alarm alarm(clock);
            alarm.state = state;
            alarm.handle = handle;
            table.Append(alarm);
        }
        XmlDocument document;
        QVERIFY(SaveAlarms(document, DataFile(), table));
    }

    AlarmTable OnDisk() {
        XmlDocument document;
        AlarmTable table;
        LoadAlarms(document, DataFile(), table, clock);
        return table;
    }

private slots:
    void init() {
        service = CountingNotificationService();
        dir = std::make_unique<QTemporaryDir>();
        channel = std::make_unique<InstanceChannel>(dir->filePath(QStringLiteral("run/")));
        window = nullptr;
        schedulerStarts = 0;
    }

    void firstStartWithoutAFile() {
        auto app = App();
        QVERIFY(app->PrepareStart());
        QCOMPARE(app->alarms.Count(), 0);
        QCOMPARE(app->alarmsPath, DataFile());
        QCOMPARE(app->settingsPath, dir->filePath(QStringLiteral("settings.xml")));
        QVERIFY(service.calls.isEmpty());
        QVERIFY(!QFile::exists(DataFile()));
        QCOMPARE(schedulerStarts, 1);
    }

    void plainStartRegistersInTableOrder() {
        service.registrations.insert(5, {});
        service.nextHandle = 6;
        WriteAlarms({{Once, 0}, {Off, 0}, {Always, 5}, {Once, 99}});
        auto app = App();
        QVERIFY(app->PrepareStart());
        QCOMPARE(service.calls, QStringList({"create", "update 6 6", "cancel 0", "exists 5",
                                             "update 5 5", "exists 99", "create", "update 7 7"}));
        const AlarmTable saved = OnDisk();
        QCOMPARE(saved.Count(), 4);
        QCOMPARE(
            QList<quint32>({saved[0].handle, saved[1].handle, saved[2].handle, saved[3].handle}),
            QList<quint32>({6, 0, 5, 7}));
    }

    void plainStartWhileTheMainWindowRuns() {
        WriteAlarms({{Once, 0}});
        InstanceChannel running(dir->filePath(QStringLiteral("run/")));
        QVERIFY(running.Listen());
        QSignalSpy front(&running, &InstanceChannel::FrontRequested);

        auto app = App();
        QVERIFY(!app->PrepareStart());
        QVERIFY(front.wait(5000));
        QCOMPARE(app->alarms.Count(), 0); // nothing read
        QVERIFY(app->alarmsPath.isEmpty());
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(schedulerStarts, 0);
    }

    void mainWindowAnswersTheChannel() {
        auto app = App();
        QVERIFY(app->PrepareStart());
        QVERIFY(app->OpenMainWindow());
        QCOMPARE(window->shown, 1);
        InstanceChannel other(dir->filePath(QStringLiteral("run/")));
        QVERIFY(other.Send(InstanceChannel::Message::Front));
        QVERIFY(other.Send(InstanceChannel::Message::AlarmsChanged));
        QTRY_COMPARE(window->raised, 1);
        QTRY_COMPARE(window->reloads, 1);
    }

    void failedSaveIsShownInTheMainWindow() {
        auto app = App();
        QVERIFY(app->PrepareStart());
        QVERIFY(app->SaveAlarms());
        app->OpenMainWindow();
        app->alarmsPath = dir->path(); // a folder: the file cannot be replaced
        app->settingsPath = dir->path();
        QVERIFY(!app->SaveAlarms());
        QVERIFY(!app->SaveSettings());
        QCOMPARE(window->saveFailures, 2);
    }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
