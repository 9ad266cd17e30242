// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "PinnedClock.h"
#include "app/AlarmBook.h"
#include "app/AlarmEdit.h"
#include "model/SystemClock.h"
#include "platform/StoreRegistrations.h"
#include "registrations/FileFaults.h"
#include "registrations/RealTime.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/RegistrationStore.h"
#include "storage/AlarmFile.h"
#include "storage/XmlDocument.h"

#include <QDir>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString Application = QStringLiteral("/usr/bin/tindrel");

// A second of the real clock a while ago: the store compares start times with it.
DateTime Due() {
    static const DateTime due = SystemClock::Instance().Now().AddSpan(0, 0, -2, 0);
    return due;
}

WallTime ToWall(const DateTime& time) {
    return {time.Year(), time.Month(), time.Day(), time.Hour(), time.Minute(), time.Second()};
}

// Runs `body` in a process of its own, which ends with it, and answers the lines it reported.
// A ring taken there is taken by a process that has ended once this returns, as a reminder's is
// after a crash or its last step.
QStringList InProcess(const std::function<QStringList()>& body) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {QStringLiteral("no pipe")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray report = body().join('\n').toUtf8();
        for (qsizetype done = 0; done < report.size();) {
            const ssize_t written =
                ::write(channel[1], report.constData() + done, size_t(report.size() - done));
            if (written <= 0)
                break;
            done += written;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray report;
    char buffer[4096];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return QString::fromUtf8(report).split('\n', Qt::SkipEmptyParts);
}

// The alarm file and the store of one test, in a folder of their own.
struct Home {
    QTemporaryDir dir;

    QString AlarmsPath() const { return dir.filePath(QStringLiteral("alarms.xml")); }
    std::string StoreFolder() const { return dir.filePath(QStringLiteral("store")).toStdString(); }
};

// One process of the program: the real alarm book over the real store, its clock pinned.
struct Program {
    Program(const Home& home, const DateTime& now)
        : clock(now), service(QString::fromStdString(home.StoreFolder())),
          store(home.StoreFolder()), book(service, clock, Application) {
        book.Open(home.AlarmsPath(), document);
    }

    PinnedClock clock;
    StoreRegistrations service;
    RegistrationStore store;
    XmlDocument document;
    AlarmBook book;
};

enum class ClaimKind { Prepared, Started, Missed };

// A claim as the program answers it: a failed claim of a start rings all the same (the daemon
// started it for this process), a prepared one that fails leaves the start to the daemon.
LaunchClaim Claimed(RegistrationStore& store, quint32 handle, ClaimKind kind) {
    const Result<std::optional<Registration>> claimed =
        kind == ClaimKind::Prepared  ? store.ClaimPrepared(handle)
        : kind == ClaimKind::Started ? store.Claim(handle)
                                     : store.TakeMissed(handle);
    if (!claimed.Ok() && kind == ClaimKind::Started)
        return {LaunchClaim::Taken, DateTime::Invalid()};
    if (!claimed.Ok() || !claimed.Value())
        return {LaunchClaim::Repeat, DateTime::Invalid()};
    const Registration& ring = *claimed.Value();
    if (ring.trigger.arguments == RegistrationCodec::HandleName(ring.handle))
        (void)store.NoteRang(ring.handle, {ring.trigger.start, RealTimeSeconds()});
    return {LaunchClaim::Taken, FromWallTime(ring.trigger.start), ring.shown};
}

// A reminder's ring, each step answered as the program answers it, the user dismissing it at
// once: answers whether the dialog showed.
bool Remind(Program& program, quint32 handle, ClaimKind kind) {
    RegistrationStore& store = program.store;
    const std::optional<AlarmBook::Ring> ring = program.book.TakeRing(
        handle, [&] { return Claimed(store, handle, kind); }, program.clock.Now());
    if (!ring) {
        (void)store.RingDone(handle);
        return false;
    }
    (void)store.KeepNotification(handle, 1, ":1.7@sweep");
    (void)store.RingAnswered(handle, true);
    KeptChoice choice{handle, ring->handle, false, true, 0, DateTime::Invalid()};
    if (program.book.ApplyChoice(choice) == AlarmBook::Applied::NotSaved) {
        (void)store.RingAnswered(handle, false);
        (void)store.KeepChoice(handle, {false, choice.alarm, choice.once, 0, {}});
    } else {
        (void)store.RingDone(handle);
    }
    return true;
}

bool IsDue(const Registration&) {
    return true;
}

// The whole ring in one process, from the daemon's mark to the reminder's last step. A prepared
// mark that cannot be made leaves the start at its time; a start that cannot be marked is the
// daemon's to try again.
bool Ring(Program& program, quint32 handle, bool prepared) {
    if (prepared) {
        const Result<bool> marked =
            program.store.MarkPrepared(handle, ProcessStamp::Self(), ToWall(Due()));
        prepared = marked.Ok() && marked.Value();
    }
    if (!prepared) {
        const auto mark = program.store.MarkStarted(handle, RealTimeSeconds(), IsDue);
        if (!mark.Ok() || mark.Value().outcome != RegistrationStore::MarkOutcome::Started)
            return false;
    }
    return Remind(program, handle, prepared ? ClaimKind::Prepared : ClaimKind::Started);
}

// What the next processes do, the clock on a minute: the daemon starts what is due or was
// started and never claimed, marks missed a ring whose taker ended; the main window applies
// the choices that wait, registers every alarm and rings each missed ring in a reminder of its
// own. Answers how many dialogs showed.
int Settle(const Home& home, quint32 handle) {
    const DateTime later = Due().AddSpan(0, 0, 1, 0);
    RegistrationStore store(home.StoreFolder());
    const auto remind = [&](ClaimKind kind) {
        return InProcess([&] {
                   Program program(home, later);
                   return QStringList{Remind(program, handle, kind) ? "rang" : ""};
               })
            .count(QStringLiteral("rang"));
    };
    int rings = 0;
    for (int round = 0; round < 4; ++round) {
        const auto registration = store.Read(handle);
        if (registration.Ok() && registration.Value() &&
            FromWallTime(registration.Value()->trigger.start) <= Due()) {
            const auto mark = store.MarkStarted(handle, RealTimeSeconds(), IsDue);
            if (mark.Ok() && mark.Value().outcome == RegistrationStore::MarkOutcome::Started)
                rings += remind(ClaimKind::Started);
        }
        const auto ring = store.ReadRing(handle);
        if (ring.Ok() && ring.Value() && ring.Value()->taken && !ring.Value()->taken->Alive())
            (void)store.MarkRingMissed(
                handle, RegistrationStore::GoneTaker(*ring.Value()->taken),
                [](const Registration& found) { return found.taken && !found.taken->Alive(); });
        else if (ring.Ok() && ring.Value() && ring.Value()->started && !ring.Value()->taken &&
                 !ring.Value()->missed && !ring.Value()->choice) {
            const auto mark = store.MarkRingStarted(handle, RealTimeSeconds());
            if (mark.Ok() && mark.Value().outcome == RegistrationStore::MarkOutcome::Started)
                rings += remind(ClaimKind::Started);
        }
        const QStringList missed = InProcess([&] {
            Program program(home, later);
            program.book.Load();
            const auto found = program.store.MissedRings();
            QStringList handles;
            if (!found.Ok())
                return handles;
            for (const Registration& chosen : found.Value().chosen) {
                const auto taken = program.store.TakeChosen(chosen.handle);
                if (!taken.Ok() || !taken.Value())
                    continue;
                const Registration::Choice& kept = *taken.Value()->choice;
                KeptChoice choice{chosen.handle, kept.alarm,       kept.snooze,
                                  kept.once,     kept.snoozeIndex, DateTime::Invalid()};
                if (program.book.ApplyChoice(choice) == AlarmBook::Applied::NotSaved)
                    (void)program.store.KeepChoice(chosen.handle, kept);
                else
                    (void)program.store.RingDone(chosen.handle);
            }
            program.book.RegisterAll();
            for (const Registration& ring : found.Value().missed)
                handles << QString::number(ring.handle);
            return handles;
        });
        for (const QString& ring : missed)
            if (ring.toUInt() == handle)
                rings += remind(ClaimKind::Missed);
    }
    return rings;
}

// The files of a home as a user would find them: each alarm as the file holds it with its
// registration, every other name in the store, every other file beside the alarm file. Handles
// are left out, so that two homes compare.
QStringList Snapshot(const Home& home) {
    XmlDocument document;
    AlarmTable alarms;
    PinnedClock clock(Due());
    QStringList lines;
    if (!LoadAlarms(document, home.AlarmsPath(), alarms, clock))
        lines << QStringLiteral("alarms.xml unreadable");
    RegistrationStore store(home.StoreFolder());
    QStringList known;
    for (int i = 0; i < alarms.Count(); ++i) {
        const Alarm& alarm = alarms[i];
        const std::string name = RegistrationCodec::HandleName(alarm.handle);
        known << QString::fromStdString(name);
        const auto registration = store.Read(alarm.handle);
        const std::string start = registration.Ok() && registration.Value()
                                      ? registration.Value()->trigger.start.ToText()
                                      : std::string("none");
        lines << QStringLiteral("alarm %1 state %2 at %3, registered %4")
                     .arg(alarm.name)
                     .arg(int(alarm.state))
                     .arg(QString::fromStdString(ToWall(alarm.time).ToText()),
                          QString::fromStdString(start));
    }
    const QDir storeFolder(QString::fromStdString(home.StoreFolder()));
    for (const QString& name : storeFolder.entryList(QDir::Files | QDir::Hidden))
        // A rang record that could not be written leaves the ring registered as if it had not
        // rung, as a lost one would.
        if (!known.contains(name) && name != QLatin1String(".lock") &&
            !name.startsWith(QLatin1String(".rang-")))
            lines << QStringLiteral("in the store: %1").arg(name);
    for (const QString& name : QDir(home.dir.path()).entryList(QDir::Files | QDir::Hidden))
        if (name != QLatin1String("alarms.xml") && name != QLatin1String(".alarms.xml.lock"))
            lines << QStringLiteral("beside the alarm file: %1").arg(name);
    return lines;
}

// A call as "<number> (<kind> of <file>)", without what differs between two homes: handles,
// random names, the folder's.
QString Described(std::size_t call) {
    QString text = QString::fromStdString(FileFaults::Describe(call));
    const qsizetype number = text.indexOf(' ');
    QString file = text.mid(number);
    file.replace(QRegularExpression(QStringLiteral("\\.new-\\d+-[0-9a-f]{16}")),
                 QStringLiteral(".new-<handle>-*"));
    file.replace(QRegularExpression(QStringLiteral("alarms\\.xml\\.new-\\w{6}")),
                 QStringLiteral("alarms.xml.new-*"));
    file.replace(QRegularExpression(QStringLiteral("\\d{3,}")), QStringLiteral("<handle>"));
    file.replace(
        QRegularExpression(QCoreApplication::applicationName() + QStringLiteral("-\\w{6}")),
        QStringLiteral("the alarm file's folder"));
    return text.left(number) + file;
}

void FailCall(std::size_t number) {
    FileFaults::Arming arming;
    arming.fail = number;
    FileFaults::Arm(arming);
}

// Each call that `sequence` makes, Described().
QStringList CountedCalls(const std::function<void()>& sequence) {
    FileFaults::Arm({});
    sequence();
    QStringList calls;
    for (std::size_t call = 1; call <= FileFaults::Calls(); ++call)
        calls << Described(call);
    FileFaults::Disarm();
    return calls;
}

Alarm OnceAlarm(const QString& name, const DateTime& time) {
    Alarm alarm(PinnedClock{time});
    alarm.name = name;
    alarm.state = Once;
    alarm.time = time;
    return alarm;
}

// One alarm due now, registered at its time.
quint32 RingHome(const Home& home, quint8 state) {
    Program program(home, Due().AddSpan(0, 0, -1, 0));
    Alarm alarm = OnceAlarm(QStringLiteral("Утро"), Due());
    alarm.state = state;
    if (!program.book.Add(alarm))
        return 0;
    return program.book.Alarms()[0].handle;
}

// The failed call of a row without its number, "(<kind> of <file>)", and the number of the first
// call from `from` on that is `call`; 0 when none is.
QString CallOf(const QStringList& calls, int number) {
    return calls[number - 1].mid(calls[number - 1].indexOf(' ') + 1);
}

int First(const QStringList& calls, const QString& call, int from = 1) {
    for (int number = from; number <= calls.size(); ++number)
        if (CallOf(calls, number) == call)
            return number;
    return 0;
}

// Why a row of a ring fails, for the faults the sweep found that are still to be mended.
QString KnownRingFault(quint8 state, bool prepared, const QStringList& calls, int number) {
    const QString failed = CallOf(calls, number);
    if (failed == QLatin1String("(open of alarms.xml)") ||
        failed == QLatin1String("(read of alarms.xml)"))
        return QStringLiteral("A passing read error makes a false \"unreadable\" copy");
    if (state != Always && failed == QLatin1String("(unlink of .prepared-<handle>)"))
        return QStringLiteral("A prepared mark whose removal failed stays beside the store as a "
                              "hidden file that nothing heeds, until the handle's next change");
    if (state != Always || prepared)
        return {}; // the Off saved by the first reminder keeps a second from ringing
    // The claim of a started ring, from its lock of the store to its rename; a prepared one
    // that fails leaves the start to the daemon.
    const int claimed = First(calls, QStringLiteral("(rename of <handle>.ring)"));
    int claim = claimed;
    while (claim > 1 && CallOf(calls, claim) != QLatin1String("(open of store)"))
        --claim;
    if (number >= claim && number <= claimed)
        return QStringLiteral("A claim that fails rings all the same and leaves the start "
                              "unclaimed, which the daemon starts again once the reminder ended: "
                              "two reminders for one occurrence of an Always alarm");
    return {};
}

// Why a row of an edit fails, for the faults the sweep found that are still to be mended.
QString KnownEditFault(const QString& edit, const QStringList& calls, int number) {
    if (edit != QLatin1String("switched off"))
        return {};
    // The cancel: its lock of the store and its removal of the registration; the look before the
    // removal stops nothing.
    const int first = First(calls, QStringLiteral("(open of store)"));
    const int removal = First(calls, QStringLiteral("(unlink of <handle>)"), first);
    const bool look = CallOf(calls, number).endsWith(QLatin1String("of <handle>)"));
    if (number < first || number > removal || (look && number != removal) ||
        CallOf(calls, number).contains(QLatin1String(".prepared-")))
        return {};
    return QStringLiteral("An edit whose store write fails once is not retried by the open window: "
                          "the cancel of an alarm switched off is left until the next start, and "
                          "its registration starts a reminder that rings nothing");
}

// What a ring without a fault leaves, the same for every row of it; empty when it did not ring
// once.
const QStringList& RingDone(quint8 state, bool prepared) {
    static QMap<QPair<quint8, bool>, QStringList> done;
    const QPair<quint8, bool> key(state, prepared);
    if (!done.contains(key)) {
        Home home;
        const quint32 handle = RingHome(home, state);
        const QStringList rang = InProcess([&] {
            Program program(home, Due());
            return QStringList{Ring(program, handle, prepared) ? "rang" : ""};
        });
        done[key] =
            handle != 0 && rang.count(QStringLiteral("rang")) == 1 ? Snapshot(home) : QStringList();
    }
    return done[key];
}

// The rows of one ring, a row for each of its calls.
void AddRingRows(quint8 state, bool prepared) {
    Home home;
    const quint32 handle = RingHome(home, state);
    QVERIFY(handle != 0);
    const QStringList calls = InProcess([&] {
        return CountedCalls([&] {
            Program program(home, Due());
            Ring(program, handle, prepared);
        });
    });
    for (int call = 1; call <= calls.size(); ++call)
        QTest::addRow("%s, %s, call %s", state == Once ? "Once" : "Always",
                      prepared ? "prepared" : "started", qPrintable(calls[call - 1]))
            << state << prepared << call << KnownRingFault(state, prepared, calls, call);
}

// The edits of the sweep, each one intent of the book in the main window.
using Edit = std::function<bool(AlarmBook&)>;
Edit EditNamed(const QString& name) {
    if (name == QLatin1String("new time"))
        return [](AlarmBook& book) {
            Alarm edited = book.Alarms()[0];
            edited.time = edited.time.AddSpan(0, 0, 10, 0);
            return book.Replace(0, AlarmEdit::Between(book.Alarms()[0], edited));
        };
    if (name == QLatin1String("switched off"))
        return [](AlarmBook& book) { return book.Switch(0, false); };
    if (name == QLatin1String("switched on"))
        return [](AlarmBook& book) { return book.Switch(1, true); };
    return [](AlarmBook& book) {
        return book.Add(OnceAlarm(QStringLiteral("Новое"), Due().AddSpan(0, 3, 0, 0)));
    };
}

// An alarm on and registered, one off, both ahead of the clock.
bool EditHome(const Home& home) {
    Program program(home, Due());
    Alarm off = OnceAlarm(QStringLiteral("Вечер"), Due().AddSpan(0, 2, 0, 0));
    off.state = Off;
    return program.book.Add(OnceAlarm(QStringLiteral("Утро"), Due().AddSpan(0, 1, 0, 0))) &&
           program.book.Add(off);
}

// What an edit without a fault leaves, the same for every row of it (none: the home before
// it); empty when the home could not be made.
const QStringList& EditDone(const QString& edit) {
    static QMap<QString, QStringList> done;
    if (!done.contains(edit)) {
        Home home;
        const bool made = EditHome(home);
        if (made && !edit.isEmpty())
            InProcess([&] {
                Program program(home, Due());
                program.book.Load();
                EditNamed(edit)(program.book);
                return QStringList();
            });
        done[edit] = made ? Snapshot(home) : QStringList();
    }
    return done[edit];
}

const QStringList Edits{QStringLiteral("new time"), QStringLiteral("switched off"),
                        QStringLiteral("switched on"), QStringLiteral("added")};
} // namespace

// One failed file call at each step of a ring and of an edit, with the real alarm book, store
// and files: the call fails once (a full disk for a write or a rename, an input-output error
// for a read, a flush or a close, a refused lock), and the processes after it complete what it
// left. A ring shows exactly once and ends dismissed; an edit either reaches the file and the
// store or leaves the file as it was, and what it could not register the window tries again;
// nothing is left behind.
class FaultSweepTest : public QObject {
    Q_OBJECT

private slots:
    void failedCallInARing_data() {
        QTest::addColumn<quint8>("state");
        QTest::addColumn<bool>("prepared");
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("fault"); // a known one: why the row fails
        for (const quint8 state : {quint8(Once), quint8(Always)})
            for (const bool prepared : {true, false})
                AddRingRows(state, prepared);
    }

    void failedCallInARing() {
        QFETCH(quint8, state);
        QFETCH(bool, prepared);
        QFETCH(int, call);
        QFETCH(QString, fault);
        const QStringList& expected = RingDone(state, prepared);
        QVERIFY(!expected.isEmpty());
        Home home;
        const quint32 handle = RingHome(home, state);
        QVERIFY(handle != 0);
        const QStringList report = InProcess([&] {
            Program program(home, Due());
            FailCall(std::size_t(call));
            const bool rang = Ring(program, handle, prepared);
            return QStringList{rang ? "rang" : "", FileFaults::Failed() ? "failed" : "",
                               Described(std::size_t(call))};
        });
        QVERIFY2(report.contains(QStringLiteral("failed")), qPrintable(report.join(", ")));
        const int rings = report.count(QStringLiteral("rang")) + Settle(home, handle);
        const bool twice = fault.startsWith(QLatin1String("A claim"));
        if (twice)
            QEXPECT_FAIL("", qPrintable(fault), Continue);
        QVERIFY2(rings == 1,
                 qPrintable(QStringLiteral("call %1: %2 rings").arg(report.last()).arg(rings)));
        const QStringList left = Snapshot(home);
        if (!fault.isEmpty() && !twice)
            QEXPECT_FAIL("", qPrintable(fault), Continue);
        QVERIFY2(
            left == expected,
            qPrintable(QStringLiteral("call %1 left: %2").arg(report.last(), left.join("; "))));
    }

    void failedCallInAnEdit_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("fault");
        for (const QString& edit : Edits) {
            Home home;
            QVERIFY(EditHome(home));
            const QStringList calls = InProcess([&] {
                Program program(home, Due());
                program.book.Load();
                return CountedCalls([&] { EditNamed(edit)(program.book); });
            });
            for (int call = 1; call <= calls.size(); ++call)
                QTest::addRow("%s, call %s", qPrintable(edit), qPrintable(calls[call - 1]))
                    << edit << call << KnownEditFault(edit, calls, call);
        }
    }

    void failedCallInAnEdit() {
        QFETCH(QString, edit);
        QFETCH(int, call);
        QFETCH(QString, fault);
        const QStringList& before = EditDone(QString());
        const QStringList& after = EditDone(edit);
        QVERIFY(!before.isEmpty() && !after.isEmpty());
        Home home;
        QVERIFY(EditHome(home));
        const QStringList report = InProcess([&] {
            Program program(home, Due());
            program.book.Load();
            FailCall(std::size_t(call));
            const bool saved = EditNamed(edit)(program.book);
            return QStringList{saved ? "saved" : "not saved",
                               program.book.HasRegistrationsToRetry() ? "retried" : "not retried",
                               FileFaults::Failed() ? "failed" : "", Described(std::size_t(call))};
        });
        QVERIFY2(report.contains(QStringLiteral("failed")), qPrintable(report.join(", ")));
        const QString where = QStringLiteral("call %1: ").arg(report.last());
        const QStringList left = Snapshot(home);
        const bool saved = report.contains(QStringLiteral("saved"));
        if (!fault.isEmpty())
            QEXPECT_FAIL("", qPrintable(fault), Continue);
        QVERIFY2(left == (saved ? after : before) || report.contains(QStringLiteral("retried")),
                 qPrintable(where + "left, and not tried again: " + left.join("; ")));
        // The next start registers every alarm as the file holds it.
        InProcess([&] {
            Program program(home, Due());
            program.book.RegisterAll();
            return QStringList();
        });
        const QStringList settled = Snapshot(home);
        QVERIFY2(settled == (saved ? after : before), qPrintable(where + settled.join("; ")));
    }
};

QTEST_GUILESS_MAIN(FaultSweepTest)
#include "FaultSweepTest.moc"
