// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDaemonWatch.h"
#include "FakeDevices.h"
#include "InProcessMainWindow.h"
#include "ProgramHome.h"
#include "ShownProblems.h"
#include "XdoTool.h"
#include "model/SystemClock.h"
#include "platform/DaemonKeeper.h"
#include "platform/InstanceChannel.h"
#include "platform/StoreRegistrations.h"
#include "storage/AlarmFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int WaitMs = ProgramHome::WaitMs;
constexpr uid_t Nobody = 65534;
const QString SaveFailed = QStringLiteral("Не удалось сохранить изменения на диск");

AlarmTable OnceAlarms(int count) {
    AlarmTable alarms;
    for (int i = 0; i < count; ++i) {
        Alarm alarm;
        alarm.name = QStringLiteral("alarm %1").arg(i);
        alarm.state = Once;
        alarm.time = SystemClock::Instance().Now().AddSpan(0, 2, 0, 0);
        alarms.Append(alarm);
    }
    return alarms;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int ModeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                     : -1;
}

bool Chown(const QString& path, uid_t uid) {
    return ::chown(QFile::encodeName(path).constData(), uid, uid) == 0;
}

bool CanSwitchUser() {
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

QStringList AsNobody(const QStringList& command) {
    return QStringList{QStringLiteral("--reuid=%1").arg(Nobody),
                       QStringLiteral("--regid=%1").arg(Nobody), QStringLiteral("--clear-groups")} +
           command;
}

// The XDG folders of a home under `root` that uid 65534 may use.
QProcessEnvironment NobodyEnvironment(const QTemporaryDir& root) {
    for (const char* folder : {"home", "run", "state", "cache", "config", "data"}) {
        QDir(root.path()).mkpath(QLatin1String(folder));
        Chown(root.filePath(QLatin1String(folder)), Nobody);
    }
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("run"))).constData(), 0700);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    TestHome::PinRussian(environment);
    return environment;
}

// A small tmpfs mounted for the test, unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(const QString& path) : path(QFile::encodeName(path)) {
        mounted = ::mount("tindrel-test", this->path.constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted; }

    // Writes a file until the disk is full.
    bool Fill() const {
        QFile filler(QString::fromLocal8Bit(path) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        return true;
    }

private:
    QByteArray path;
    bool mounted = false;
};
} // namespace

// Nothing that keeps an alarm from ringing goes unsaid: the scheduler ending, a data folder that
// cannot be written, a full disk, a store the scheduler refuses. Each reaches the user in the
// main window (a box per cause, a mark on each alarm that will not ring), nothing is left
// registered that the file does not name, and the alarm file stays whole.
class NothingSilentTest : public QObject {
    Q_OBJECT

    QByteArray stateHome = qgetenv("XDG_STATE_HOME");

private slots:
    void cleanup() { qputenv("XDG_STATE_HOME", stateHome); }

    void killedDaemonIsStartedAgain_data() {
        QTest::addColumn<int>("servedMs");
        // A daemon that ended this early was once taken for one that cannot start at all.
        QTest::newRow("killed in its first second") << 0;
        QTest::newRow("killed after serving a while") << 1500;
    }

    // The window keeps a daemon running: one killed is replaced at once, and the new one rings.
    void killedDaemonIsStartedAgain() {
        QFETCH(int, servedMs);
        if (!XdoTool::DisplayAnswers())
            QSKIP("no X display reachable through xdotool; run the tests through "
                  "scripts/session.sh, which starts Xvfb");
        ProgramHome home;
        QVERIFY(home.Prepare());
        QVERIFY2(home.StartProgram(), "logs on standard error");
        QTRY_VERIFY_WITH_TIMEOUT(ProgramHome::Runs(home.DaemonPid(), home.DaemonPath()), WaitMs);
        QTest::qWait(servedMs);
        const qint64 killed = home.DaemonPid();
        QCOMPARE(::kill(pid_t(killed), SIGKILL), 0);
        QElapsedTimer sinceKill;
        sinceKill.start();
        const auto replaced = [&] {
            const qint64 serving = home.DaemonPid();
            return serving != killed && ProgramHome::Runs(serving, home.DaemonPath());
        };
        QTRY_VERIFY_WITH_TIMEOUT(replaced(), 2000);
        qInfo("a new daemon served %lld ms after the kill", qlonglong(sinceKill.elapsed()));

        AlarmTable alarms = OnceAlarms(1);
        const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, 0, 5);
        alarms[0].time = due;
        QVERIFY(home.WriteAlarms(alarms, due));
        QVERIFY2(!home.WaitForReminder(alarms[0].handle).isEmpty(), "logs on standard error");
        QCOMPARE(home.LedTrigger(), QStringLiteral("timer"));
    }

    void readOnlyDataFolder_data() {
        QTest::addColumn<bool>("lockFileThere");
        QTest::newRow("the lock file cannot be made") << false;
        QTest::newRow("the lock is taken, the save fails") << true;
    }

    // As a user who may not write the data folder: a start that must save new handles leaves no
    // registration behind, says so once, and marks the alarm.
    void readOnlyDataFolder() {
        QFETCH(bool, lockFileThere);
        if (!CanSwitchUser())
            QSKIP("needs root and setpriv to run the program as another user (CI runs as root)");
        QTemporaryDir root;
        QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
        const QProcessEnvironment environment = NobodyEnvironment(root);
        // The program's own folder is root's, so the data folder is the user's data home.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("app")));
        const QString probe = root.filePath(QStringLiteral("app/probe"));
        QVERIFY(QFile::copy(QStringLiteral(TINDREL_WINDOW_PROBE_PATH), probe));
        const QString data = root.filePath(QStringLiteral("data/tindrel"));
        QVERIFY(QDir().mkpath(data));
        const QString alarmsPath = data + QStringLiteral("/alarms.xml");
        XmlDocument document;
        QVERIFY(SaveAlarms(document, alarmsPath, OnceAlarms(1)));
        QVERIFY(Chown(alarmsPath, Nobody));
        const QString lock = data + QStringLiteral("/.alarms.xml.lock");
        if (lockFileThere)
            QVERIFY(QFile(lock).open(QIODevice::WriteOnly) && Chown(lock, Nobody));
        QVERIFY(Chown(data, Nobody));
        QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray before = Bytes(alarmsPath);

        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral("setpriv"),
                      AsNobody({probe, root.filePath(QStringLiteral("app/tindrel"))}));
        QVERIFY(program.waitForFinished(WaitMs));
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());

        const QStringList boxes = output.split('\n').filter(QStringLiteral("box: "));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].contains(SaveFailed) && boxes[0].contains(data), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("mark 0: Не зарегистрировано")),
                 qPrintable(output));
        const QDir store(root.filePath(QStringLiteral("state/tindrel/registrations")));
        QCOMPARE(store.entryList(QDir::Files).size(), 0); // dot files are the store's own
        QCOMPARE(Bytes(alarmsPath), before);
    }

    // The alarm file is private after a save of a normal start, whatever its mode was; so is the
    // settings file after the settings were saved, and a data folder the program made.
    void privateModes() {
        ProgramHome home;
        QVERIFY(home.Prepare());
        AlarmTable alarms = OnceAlarms(1);
        XmlDocument document;
        QVERIFY(SaveAlarms(document, home.AlarmsPath(), alarms));
        const QString settingsPath = home.AppFolder() + QStringLiteral("/settings.xml");
        for (const QString& path : {home.AlarmsPath(), settingsPath})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QVERIFY2(home.StartProgram(), "logs on standard error");
        QTRY_VERIFY_WITH_TIMEOUT(
            home.SavedAlarms().Count() == 1 && home.SavedAlarms()[0].handle != 0, WaitMs);
        QCOMPARE(ModeOf(home.AlarmsPath()), 0600);

        qputenv("XDG_STATE_HOME", QFile::encodeName(home.Path(QStringLiteral("state"))));
        FakeDaemonWatch watch;
        InProcessMainWindow process(home.Tindrel(), home.StoreFolder(), watch);
        QVERIFY(process.app.PrepareStart());
        QVERIFY(process.app.ChangeSettings(process.app.CurrentSettings()));
        QCOMPARE(ModeOf(settingsPath), 0600);

        if (!CanSwitchUser())
            QSKIP("needs root and setpriv to start the program where it may not write its own "
                  "folder, so that it makes its data folder (CI runs as root)");
        QTemporaryDir root;
        QVERIFY(::chmod(QFile::encodeName(root.path()).constData(), 0755) == 0);
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("app")));
        const QString probe = root.filePath(QStringLiteral("app/probe"));
        QVERIFY(QFile::copy(QStringLiteral(TINDREL_WINDOW_PROBE_PATH), probe));
        QProcess program;
        program.setProcessEnvironment(NobodyEnvironment(root));
        program.start(QStringLiteral("setpriv"),
                      AsNobody({probe, root.filePath(QStringLiteral("app/tindrel"))}));
        QVERIFY(program.waitForFinished(WaitMs));
        QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());
        QCOMPARE(ModeOf(root.filePath(QStringLiteral("data/tindrel"))), 0700);
    }

    void refusedStoreIsNamed_data() {
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("writable by everyone (0777)") << false;
        QTest::newRow("owned by another user") << true;
    }

    void refusedStoreIsNamed() {
        QFETCH(bool, otherOwner);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("needs root to give the store folder to another user (CI runs as root)");
        QTemporaryDir dir;
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        const QString store = dir.filePath(QStringLiteral("state/tindrel/registrations"));
        QVERIFY(QDir().mkpath(store));
        if (otherOwner)
            QVERIFY(Chown(store, Nobody));
        else
            QVERIFY(::chmod(QFile::encodeName(store).constData(), 0777) == 0);
        XmlDocument document;
        QVERIFY(SaveAlarms(document, dir.filePath(QStringLiteral("alarms.xml")), OnceAlarms(2)));

        // The real watch: the refusal is its to tell, and it starts no daemon on such a store.
        DaemonKeeper daemon(dir.filePath(QStringLiteral("tindrel")));
        InProcessMainWindow process(dir.filePath(QStringLiteral("tindrel")), store, daemon);
        QVERIFY(process.app.PrepareStart());
        QVERIFY(process.app.OpenMainWindow());
        const ShownProblems shown = ShownProblems::Of(process.app);
        QCOMPARE(shown.boxes.size(), 1);
        QVERIFY2(shown.boxes[0].contains(store), qPrintable(shown.boxes[0]));
        QCOMPARE(shown.marks.size(), 2);
        QVERIFY(!shown.marks[0].isEmpty() && !shown.marks[1].isEmpty());
        QCOMPARE(QDir(store).entryList(QDir::Files).size(), 0);
    }

    void fullDataFolder_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("a small file") << 3;
        QTest::newRow("a file larger than a write buffer") << 400;
    }

    // The start must save new handles on a full disk: the save fails, the file stays as it was,
    // the new registrations go again, and the user is told why.
    void fullDataFolder() {
        QFETCH(int, count);
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs (CI runs as root)");
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        SmallDisk disk(data);
        if (!disk.Mounted())
            QSKIP("cannot mount a tmpfs here");
        const QString alarmsPath = data + QStringLiteral("/alarms.xml");
        XmlDocument document;
        QVERIFY(SaveAlarms(document, alarmsPath, OnceAlarms(count)));
        QVERIFY(disk.Fill());
        const QByteArray before = Bytes(alarmsPath);
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
        const QString store = dir.filePath(QStringLiteral("state/tindrel/registrations"));

        FakeDaemonWatch watch; // no daemon: the disk is what this looks at
        InProcessMainWindow process(data + QStringLiteral("/tindrel"), store, watch);
        QVERIFY(process.app.PrepareStart());
        QVERIFY(process.app.OpenMainWindow());
        const ShownProblems shown = ShownProblems::Of(process.app);
        QCOMPARE(shown.boxes.size(), 1);
        QVERIFY2(shown.boxes[0].contains(SaveFailed) &&
                     shown.boxes[0].contains(QStringLiteral("на диске нет места")),
                 qPrintable(shown.boxes[0]));
        QCOMPARE(shown.marks.size(), count);
        QVERIFY(!shown.marks[0].isEmpty() && !shown.marks[count - 1].isEmpty());
        QCOMPARE(Bytes(alarmsPath), before);
        QCOMPARE(QDir(store).entryList(QDir::Files).size(), 0);
    }
};

QTEST_MAIN(NothingSilentTest)
#include "NothingSilentTest.moc"
