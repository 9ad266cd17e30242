// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "DateTimeTestSupport.h"
#include "FakeMainWindow.h"
#include "FakeReminderDialog.h"
#include "FileSizeLimit.h"
#include "platform/FileLock.h"
#include "storage/AlarmFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// A start with a handle: the alarm rings, then the dismissal or the snooze is applied, against
// the file on disk and the service's calls.
class ReminderFlowTest : public AppFixture {
    Q_OBJECT

    static constexpr quint32 Fired = 40; // the registration the daemon took as it started us

    int result = 1;
    int snoozeIndex = 0;
    std::function<void()> duringRing;
    int reminders = 0;
    FakeReminderDialog* ringing = nullptr; // while it rings
    QStringList shown;

    static Alarm At(const QString& name, quint8 state, QTime time, quint32 handle) {
        Alarm alarm;
        alarm.name = name;
        alarm.text = name + QStringLiteral(" text");
        alarm.state = state;
        alarm.time = DateTime::FromFields(1899, 12, 30, time.hour(), time.minute(), time.second());
        alarm.handle = handle;
        return alarm;
    }

    void Write(const QList<Alarm>& list) {
        AlarmTable table;
        for (const Alarm& alarm : list)
            table.Append(alarm);
        QVERIFY(SaveFile(table));
    }

    QString notSaved, told; // what its dialog said
    quint32 dialogRing = 0; // the ring its dialog was made for

    // Runs the start with `commandLine`; answers whether this process goes on as the main one.
    bool Ring(const QString& commandLine = QString::number(Fired)) {
        CAlarmApp::Services services =
            Services([](CAlarmApp& app) { return std::make_unique<FakeMainWindow>(app.Book()); },
                     [this](CAlarmApp&, quint32 ring) {
                         ++reminders;
                         dialogRing = ring;
                         auto dialog =
                             std::make_unique<FakeReminderDialog>(result, snoozeIndex, duringRing);
                         dialog->whenTold = [this](const QString& message) { told = message; };
                         ringing = dialog.get();
                         return dialog;
                     });
        CAlarmApp app(commandLine, ExecutablePath(), std::move(services));
        return app.PrepareStart();
    }

    // The daemon started this process for the alarm's registration, and the claim answers `claim`.
    void StartedAtItsTime(const LaunchClaim& claim) {
        rings.launch = {RingLaunch::AtItsTime, Fired, 0};
        rings.claim = claim;
    }

    DateTime RegisteredFor(quint32 handle) const {
        return service.registrations.value(handle).startTime;
    }

private slots:
    void init() {
        Reset();
        clock.Set(DateTime::FromFields(2026, 5, 4, 7, 0, 0));
        service.nextHandle = 100;
        notSaved.clear();
        told.clear();
        result = 1;
        snoozeIndex = 0;
        duringRing = nullptr;
        reminders = 0;
        dialogRing = 0;
    }

    // Whether another process could take the alarm file's lock now.
    bool LockIsFree() const {
        const QByteArray path =
            QFile::encodeName(dir->filePath(QStringLiteral(".alarms.xml.lock")));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        return free;
    }

    QString LockPath() const { return dir->filePath(QStringLiteral(".alarms.xml.lock")); }

    // The daemon started us and the claim takes the occurrence in the store before the alarm
    // file's lock is asked for, and before the alarm is switched off.
    void claimIsMadeBeforeTheFileLock() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        bool lockFreeAtClaim = false;
        quint8 stateAtClaim = 99;
        StartedAtItsTime({LaunchClaim::Taken, clock.Now()});
        rings.onClaim = [&] {
            lockFreeAtClaim = LockIsFree();
            stateAtClaim = OnDisk()[0].state;
        };
        QVERIFY(Ring());
        QVERIFY(lockFreeAtClaim);
        QCOMPARE(stateAtClaim, quint8(Once));
        QCOMPARE(reminders, 1);
        QCOMPARE(OnDisk()[0].state, quint8(Off));
        QVERIFY(LockIsFree()); // never held across the dialog or after
    }

    void claimWonRingsWhateverHoldsTheLock_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("lockFileUsable"); // false: it cannot even be opened
        QTest::addColumn<bool>("releasedDuringRing");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("result");
        const int dismissed = 1;
        const QStringList kept{"claim 40", "answered 40 true", "answered 40 false", "keep 40"};
        const QStringList saved{"claim 40", "answered 40 true", "done 40"};
        const int atItsTime = RingLaunch::AtItsTime;
        const int prepared = RingLaunch::BeforeItsTime;
        QTest::newRow("at its time, held throughout")
            << atItsTime << true << false << kept << dismissed;
        // The snooze is counted from the press, not from when the kept choice is applied.
        QTest::newRow("at its time, held throughout, snoozed")
            << atItsTime << true << false << kept << int(ReminderDialog::SnoozeResult);
        QTest::newRow("at its time, released as it rings")
            << atItsTime << true << true << saved << dismissed;
        QTest::newRow("at its time, lock file unusable")
            << atItsTime << false << false << kept << dismissed;
        QTest::newRow("prepared, held throughout")
            << prepared << true << false << (QStringList{"wait 40"} + kept) << dismissed;
        QTest::newRow("prepared, released as it rings")
            << prepared << true << true << (QStringList{"wait 40"} + saved) << dismissed;
    }
    // Another process holds the alarm file's lock past the bound of the wait for it, or the lock
    // file cannot be used at all. The claim is won first, so the ring rings, once, and says its
    // Off could not be saved; the dismissal is saved by this process once the lock comes, or kept
    // in the ring's record for the next process that can save: never lost, never a second ring.
    void claimWonRingsWhateverHoldsTheLock() {
        QFETCH(int, way);
        QFETCH(bool, lockFileUsable);
        QFETCH(bool, releasedDuringRing);
        QFETCH(QStringList, calls);
        QFETCH(int, result);
        Write({At("tea", Once, QTime(7, 0), Fired)});
        this->result = result;
        snoozeIndex = 1;
        qputenv("TINDREL_LOCK_WAIT_MS", "300");
        rings.launch = {RingLaunch::Way(way), Fired, 1000};
        rings.claim = {LaunchClaim::Taken, clock.Now()};
        auto holder = lockFileUsable ? std::make_unique<FileLock>(LockPath()) : nullptr;
        QVERIFY(!lockFileUsable || holder->Held());
        if (!lockFileUsable)
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral(".alarms.xml.lock")));
        QStringList shownRing;
        duringRing = [&] {
            notSaved = ringing->notSaved;
            shownRing = ringing->shown;
            if (releasedDuringRing)
                holder.reset();
        };
        Ring();
        qunsetenv("TINDREL_LOCK_WAIT_MS");
        QCOMPARE(reminders, 1);
        QCOMPARE(shownRing.value(0), QStringLiteral("tea"));
        QVERIFY(!notSaved.isEmpty());
        QCOMPARE(rings.calls, calls);
        QCOMPARE(OnDisk()[0].state, quint8(releasedDuringRing ? Off : Once));
        if (!releasedDuringRing) {
            QCOMPARE(rings.kept.size(), 1);
            QCOMPARE(rings.kept[0].alarm, Fired);
            const bool snoozed = result == ReminderDialog::SnoozeResult;
            QCOMPARE(rings.kept[0].snooze, snoozed);
            QCOMPARE(rings.kept[0].moment.IsValid(), snoozed);
            if (snoozed)
                QCOMPARE(rings.kept[0].moment, clock.Now().AddSpan(0, 0, 5, 0));
            QVERIFY2(told.contains(QStringLiteral("Ваш выбор записан")), qPrintable(told));
        }
    }

    // A start that lost the claim ends at once however long the lock is held: it never waits
    // for it, and so never rings once the wait is over.
    void claimLostWaitsForNoLock() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        qputenv("TINDREL_LOCK_WAIT_MS", "120000");
        const FileLock holder(LockPath());
        QVERIFY(holder.Held());
        StartedAtItsTime({LaunchClaim::Repeat, DateTime::Invalid()});
        QElapsedTimer took;
        took.start();
        QVERIFY(!Ring());
        qunsetenv("TINDREL_LOCK_WAIT_MS");
        QVERIFY2(took.elapsed() < 60000, "waited for the lock");
        QCOMPARE(reminders, 0);
        QCOMPARE(rings.calls, QStringList({"claim 40", "done 40"}));
    }

    // A kept choice that a start cannot save for the lock is given back, not taken for an alarm
    // that is gone; the next start that gets the lock applies it.
    void keptChoiceWaitsForTheLock() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        rings.chosen.insert(77, KeptChoice{77, Fired, false, true, 0, DateTime::Invalid()});
        qputenv("TINDREL_LOCK_WAIT_MS", "300");
        auto holder = std::make_unique<FileLock>(LockPath());
        QVERIFY(holder->Held());
        Ring(QString());
        qunsetenv("TINDREL_LOCK_WAIT_MS");
        QCOMPARE(rings.calls, QStringList({"take 77", "keep 77"}));
        QCOMPARE(OnDisk()[0].state, quint8(Once));
        holder.reset();
        rings.calls.clear();
        QVERIFY(Ring(QString()));
        QCOMPARE(rings.calls, QStringList({"take 77", "done 77"}));
        QCOMPARE(OnDisk()[0].state, quint8(Off));
    }

    void lateRingSaysWhenItWasDue_data() {
        QTest::addColumn<int>("lateSeconds");
        QTest::addColumn<bool>("told");
        QTest::newRow("on time") << 0 << false;
        QTest::newRow("within the minute") << 60 << false;
        QTest::newRow("ten minutes late") << 600 << true;
        // Started by hand, or the store could not say: nothing is known of lateness.
        QTest::newRow("no due time") << -1 << false;
    }
    void lateRingSaysWhenItWasDue() {
        QFETCH(int, lateSeconds);
        QFETCH(bool, told);
        Write({At("tea", Once, QTime(7, 0), Fired)});
        const DateTime due = clock.Now().AddSpan(0, 0, 0, -lateSeconds);
        LaunchClaim claim; // as the store answers when it cannot say when it was due
        claim.outcome = LaunchClaim::Taken;
        if (lateSeconds >= 0)
            claim.due = due;
        StartedAtItsTime(claim);
        DateTime shownDue = DateTime::Invalid();
        duringRing = [&] { shownDue = ringing->due; };
        QVERIFY(Ring());
        QCOMPARE(shownDue.IsValid(), told);
        if (told)
            QCOMPARE(shownDue, due);
    }

    // The file's lock cannot be had: the alarm still rings, as the file holds it.
    void ringsWhenTheLockCannotBeTaken() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        QVERIFY(QDir(dir->path()).mkdir(QStringLiteral(".alarms.xml.lock")));
        Ring();
        QCOMPARE(reminders, 1);
    }

    // A second start for an occurrence that another start claimed rings nothing and changes
    // nothing.
    // The registration fired, but the file cannot say for what: it rings all the same, with the
    // default sound, and says why; the file stays as it was.
    void ringsWhenTheFileCannotBeRead() {
        const QByteArray bytes("<Alarms><Alarm name=\"cut");
        QFile file(DataFile());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        StartedAtItsTime({LaunchClaim::Taken, DateTime::Invalid()});
        QStringList shownRing;
        duringRing = [&] { shownRing = ringing->shown; };
        Ring();
        QCOMPARE(reminders, 1);
        QVERIFY(
            shownRing.value(1).contains(QStringLiteral("Файл напоминаний не удаётся прочитать")));
        QVERIFY(shownRing.value(2).isEmpty());
        QFile after(DataFile());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), bytes);
    }

    void repeatedStartRingsNothing() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        StartedAtItsTime({LaunchClaim::Repeat, DateTime::Invalid()});
        QVERIFY(!Ring());
        QCOMPARE(reminders, 0);
        QCOMPARE(OnDisk()[0].state, quint8(Once));
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(rings.calls, QStringList({"claim 40", "done 40"}));
    }

    void dismissedOnceAlarm() {
        Write({At("tea", Once, QTime(7, 0), Fired), At("other", Once, QTime(9, 0), 0)});
        quint8 stateWhileRinging = 99;
        duringRing = [&] {
            stateWhileRinging = OnDisk()[0].state;
            QVERIFY(LockIsFree());
        };
        QVERIFY(Ring()); // no main window: this process becomes the main instance
        QCOMPARE(stateWhileRinging, quint8(Off));
        QCOMPARE(OnDisk()[0].state, quint8(Off));
        QVERIFY(service.calls.contains(QStringLiteral("cancel 40")));
        QCOMPARE(OnDisk()[1].handle, 100u); // the others are registered again
    }

    void choiceNotSavedIsKeptAndTold_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("snooze");
        QTest::addColumn<QString>("keepFailure");
        QTest::newRow("dismissed") << 1 << false << QString();
        QTest::newRow("snoozed") << int(ReminderDialog::SnoozeResult) << true << QString();
        // The user learns the records' own reason, whatever the registrations last said.
        QTest::newRow("dismissed, the records full too") << 1 << false << "no space in the store";
    }

    // Nothing can be written: the ring's Off before the dialog and the choice after it both fail.
    // The dialog says so as it rings, the choice goes to the ring's record with its snooze
    // moment, the user is told, and the ring is not ended: the kept choice ends it later. The
    // answer is taken back, so that a ring whose choice could not be kept rings again.
    void choiceNotSavedIsKeptAndTold() {
        QFETCH(int, result);
        QFETCH(bool, snooze);
        QFETCH(QString, keepFailure);
        Write({At("tea", Once, QTime(7, 0), Fired)});
        this->result = result;
        snoozeIndex = 1;
        StartedAtItsTime({LaunchClaim::Taken, clock.Now()});
        rings.keepFailure = keepFailure;
        service.lastError = QStringLiteral("a registration's reason");
        {
            const FileSizeLimit nothingWritten(0);
            duringRing = [this] { notSaved = ringing->notSaved; };
            Ring();
        }
        QVERIFY2(notSaved.startsWith(QStringLiteral("Не удалось сохранить изменения на диск")),
                 qPrintable(notSaved));
        QCOMPARE(rings.kept.size(), 1);
        QCOMPARE(rings.kept[0].ring, Fired);
        QCOMPARE(rings.kept[0].alarm, Fired);
        QCOMPARE(rings.kept[0].snooze, snooze);
        QVERIFY(rings.kept[0].once);
        QCOMPARE(rings.kept[0].moment.IsValid(), snooze);
        if (snooze)
            QCOMPARE(rings.kept[0].moment, clock.Now().AddSpan(0, 0, 5, 0));
        if (keepFailure.isEmpty())
            QVERIFY2(told.contains(QStringLiteral("Ваш выбор записан")), qPrintable(told));
        else
            QVERIFY2(told.contains(QStringLiteral("Ваш выбор не удалось записать")) &&
                         told.contains(keepFailure),
                     qPrintable(told));
        QCOMPARE(rings.calls,
                 QStringList({"claim 40", "answered 40 true", "answered 40 false", "keep 40"}));
        QCOMPARE(OnDisk()[0].state, quint8(Once)); // the file as it was
    }

    void ringCallsNameTheRing_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<quint32>("ring");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("at its time") << int(RingLaunch::AtItsTime) << Fired
                                     << QStringList({"claim 40", "answered 40 true", "done 40"});
        // A snooze's extra ring or a missed one: the ring is not named by the alarm's handle.
        QTest::newRow("missed, another handle")
            << int(RingLaunch::Missed) << 77u
            << QStringList({"claim 77", "answered 77 true", "done 77"});
        // No ring of its own: nothing to answer or end.
        QTest::newRow("by hand") << int(RingLaunch::ByHand) << 0u << QStringList({"claim 0"});
    }
    // A dismissal: every call on the records names the ring this process rings, and its dialog
    // is made for that ring.
    void ringCallsNameTheRing() {
        QFETCH(int, way);
        QFETCH(quint32, ring);
        QFETCH(QStringList, calls);
        Write({At("tea", Once, QTime(7, 0), Fired)});
        rings.launch = {RingLaunch::Way(way), ring, 0};
        QVERIFY(Ring());
        QCOMPARE(reminders, 1);
        QCOMPARE(dialogRing, ring);
        QCOMPARE(rings.calls, calls);
        QCOMPARE(OnDisk()[0].state, quint8(Off));
    }

    // A choice that waited in a ring's record is applied by a start that can save, and its ring
    // ended; the user's alarm is switched off as the dismissal said.
    void keptChoiceIsAppliedAndEnded() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        rings.chosen.insert(77, KeptChoice{77, Fired, false, true, 0, DateTime::Invalid()});
        QVERIFY(Ring(QString()));
        QCOMPARE(OnDisk()[0].state, quint8(Off));
        QCOMPARE(rings.calls, QStringList({"take 77", "done 77"}));
    }

    // The earliest ring that names the alarm.
    DateTime NextRing(quint32 handle) const {
        DateTime earliest;
        bool found = false;
        for (const NotificationTrigger& trigger : service.registrations) {
            if (trigger.arguments == QString::number(handle) &&
                (!found || trigger.startTime < earliest)) {
                earliest = trigger.startTime;
                found = true;
            }
        }
        return found ? earliest : DateTime::Invalid();
    }

    void snoozedOnceAlarm_data() {
        QTest::addColumn<QTime>("rangAt");
        QTest::addColumn<DateTime>("pressedAt");
        QTest::addColumn<int>("index");
        QTest::addColumn<DateTime>("rings");
        const auto at = DateTime::FromFields;
        const QTime seven(7, 0);
        QTest::newRow("5 min at 07:01")
            << seven << at(2026, 5, 4, 7, 1, 0) << 1 << at(2026, 5, 4, 7, 5, 0);
        QTest::newRow("5 min at 07:10")
            << seven << at(2026, 5, 4, 7, 10, 0) << 1 << at(2026, 5, 4, 7, 15, 0);
        QTest::newRow("1 day") << seven << at(2026, 5, 4, 7, 0, 30) << 5 << at(2026, 5, 5, 7, 0, 0);
        QTest::newRow("1 day within the second it rang")
            << seven << at(2026, 5, 4, 7, 0, 0) << 5 << at(2026, 5, 5, 7, 0, 0);
        QTest::newRow("none chosen")
            << seven << at(2026, 5, 4, 7, 2, 0) << -1 << at(2026, 5, 4, 7, 5, 0);
        QTest::newRow("past midnight")
            << QTime(23, 58) << at(2026, 5, 4, 23, 59, 0) << 2 << at(2026, 5, 5, 0, 8, 0);
    }
    // A monthly alarm must not move on to June: the snooze rings after its span, also when a
    // plain start registers every alarm again in between.
    void snoozedOnceAlarm() {
        QFETCH(QTime, rangAt);
        QFETCH(DateTime, pressedAt);
        QFETCH(int, index);
        QFETCH(DateTime, rings);
        clock.Set(DateTime::FromFields(2026, 5, 4, rangAt.hour(), rangAt.minute(), 0));
        Alarm monthly = At("tea", Once, rangAt, Fired);
        monthly.day = 4;
        Write({monthly});
        result = ReminderDialog::SnoozeResult;
        snoozeIndex = index;
        duringRing = [&] { clock.Set(pressedAt); };
        QVERIFY(Ring());
        const Alarm saved = OnDisk()[0];
        QCOMPARE(saved.state, quint8(Once));
        QCOMPARE(saved.time.Time(), rings.Time());
        QCOMPARE(NextRing(saved.handle), rings);
        QVERIFY(RegisteredFor(saved.handle) >= rings); // nothing rings again before the snooze

        clock.Set(pressedAt.AddSpan(0, 0, 0, 1));
        QVERIFY(Ring(QString())); // the user starts the program before the snooze rings
        QCOMPARE(NextRing(OnDisk()[0].handle), rings);
    }

    void switchedOffAlarmDoesNotRing() {
        Write({At("tea", Off, QTime(7, 0), Fired)});
        QVERIFY(!Ring()); // a snooze's extra ring, left over when the alarm was switched off
        QCOMPARE(reminders, 0);
        QVERIFY(service.calls.isEmpty());
    }

    void alwaysAlarmIsRegisteredAgainBeforeTheDialog() {
        Write({At("wake", Always, QTime(7, 0), Fired)});
        quint32 handleWhileRinging = 0;
        duringRing = [&] {
            handleWhileRinging = OnDisk()[0].handle;
            QCOMPARE(OnDisk()[0].state, quint8(Always));
        };
        QVERIFY(Ring()); // dismissed within the second it rang
        QCOMPARE(handleWhileRinging, 100u);
        QCOMPARE(OnDisk()[0].state, quint8(Always));
        QCOMPARE(OnDisk()[0].handle, 100u);
        QCOMPARE(RegisteredFor(100), DateTime::FromFields(2026, 5, 5, 7, 0, 0));
        QVERIFY(!service.calls.contains(QStringLiteral("cancel 100")));
    }

    void snoozedAlwaysAlarmRingsOnceMore() {
        Write({At("wake", Always, QTime(7, 0), Fired)});
        result = ReminderDialog::SnoozeResult;
        snoozeIndex = 2;
        duringRing = [&] { clock.Set(DateTime::FromFields(2026, 5, 4, 7, 1, 0)); };
        QVERIFY(Ring());
        const Alarm saved = OnDisk()[0];
        QCOMPARE(saved.state, quint8(Always));
        QCOMPARE(saved.time.Time(), QTime(7, 0));
        QCOMPARE(RegisteredFor(saved.handle), DateTime::FromFields(2026, 5, 5, 7, 0, 0));
        QCOMPARE(service.registrations.size(), 2);
        const quint32 extra = service.registrations.lastKey();
        QCOMPARE(RegisteredFor(extra), DateTime::FromFields(2026, 5, 4, 7, 10, 0));
        QCOMPARE(service.registrations[extra].arguments, QString::number(saved.handle));
    }

    void commandLineNamesTheAlarm_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("rings");
        QTest::newRow("digits") << "40" << true;
        QTest::newRow("blanks and letters after") << "  40abc" << true;
        QTest::newRow("stale handle") << "41" << false;
        QTest::newRow("letters") << "abc" << false; // would read as 0
        QTest::newRow("zero") << "0" << false;
    }
    void commandLineNamesTheAlarm() {
        QFETCH(QString, commandLine);
        QFETCH(bool, rings);
        Write({At("never registered", Once, QTime(8, 0), 0), At("tea", Once, QTime(7, 0), Fired)});
        const QByteArray before = [&] {
            QFile file(DataFile());
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        Ring(commandLine);
        QCOMPARE(reminders, rings ? 1 : 0);
        if (!rings) {
            QFile file(DataFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
            QVERIFY(service.calls.isEmpty());
        }
    }

    void alarmDeletedWhileRinging() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        duringRing = [&] { Write({At("new", Off, QTime(9, 0), 0)}); };
        QVERIFY(!Ring());
        QCOMPARE(OnDisk().Count(), 1);
        QCOMPARE(OnDisk()[0].name, QStringLiteral("new"));
        QVERIFY(service.calls.isEmpty());
    }

    void changesOfTheMainInstanceSurvive() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        duringRing = [&] {
            AlarmTable table = OnDisk();
            table.Append(At("added meanwhile", Off, QTime(9, 0), 0));
            XmlDocument document;
            SaveAlarms(document, DataFile(), table);
        };
        Ring();
        QCOMPARE(OnDisk().Count(), 2);
        QCOMPARE(OnDisk()[1].name, QStringLiteral("added meanwhile"));
    }

    void runningMainWindowIsToldAndRaised() {
        Write({At("tea", Once, QTime(7, 0), Fired)});
        InstanceChannel main(RunFolder());
        QVERIFY(main.Listen());
        QSignalSpy changed(&main, &InstanceChannel::AlarmsChanged);
        // Forward, but without the keyboard: the user may be typing elsewhere as it rings.
        QSignalSpy front(&main, &InstanceChannel::FrontWithoutFocusRequested);
        QSignalSpy focus(&main, &InstanceChannel::FrontRequested);
        QVERIFY(!Ring());                 // this process ends
        QTRY_COMPARE(changed.count(), 2); // when it rang, and after the choice
        QTRY_COMPARE(front.count(), 2);   // at start, and at the end
        QCOMPARE(focus.count(), 0);
        QCOMPARE(OnDisk()[0].state, quint8(Off));
    }

    void mainWindowClosedWhileRinging() {
        Write({At("tea", Once, QTime(7, 0), Fired), At("other", Once, QTime(9, 0), 0)});
        auto main = std::make_unique<InstanceChannel>(RunFolder());
        QVERIFY(main->Listen());
        duringRing = [&] { main.reset(); };
        QVERIFY(Ring()); // opens the main window itself
        QCOMPARE(OnDisk()[1].handle, 100u);
    }
};

QTEST_MAIN(ReminderFlowTest)
#include "ReminderFlowTest.moc"
