// SPDX-License-Identifier: GPL-3.0-or-later
#include "DaemonSandbox.h"
#include "SmallFileSystem.h"
#include "TimeZoneGuard.h"
#include "registrations/RegistrationCodec.h"
#include "registrations/RingState.h"

#include <QtTest>

namespace {
const WallTime FarAhead{2999, 1, 1, 7, 0, 0};
const WallTime SnoozeMoment{2999, 1, 1, 7, 5, 0};

RegistrationTrigger Trigger(const std::string& arguments, const WallTime& start = FarAhead) {
    return {"/usr/bin/tindrel", arguments, start};
}

std::string RingText(const std::string& choiceLine) {
    return "tindrel-registration 2\nhandle 42\nstart 2030-03-31 07:30:00\nshown\n" + choiceLine +
           "application /usr/bin/tindrel\narguments 42\n";
}

// A ring claimed by this process, as a reminder holds it while its dialog is up.
std::uint32_t TakenRing(DaemonSandbox& sandbox) {
    RegistrationStore& store = sandbox.Store();
    const std::uint32_t handle = sandbox.CreateOrFail(Trigger("7"));
    const auto marked =
        store.MarkStarted(handle, 1900000000, [](const Registration&) { return true; });
    if (!marked.Ok() || !store.Claim(handle).Value())
        qFatal("cannot claim %u: %s", handle, marked.Message().c_str());
    return handle;
}
} // namespace

Q_DECLARE_METATYPE(Registration::Choice)

// The user's choice that the alarm file could not take, kept in the ring's record: its lines, and
// what every process then does with such a ring (none rings it again, the next that can save
// applies it).
class RingChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void choiceLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dismissed") << "choice dismiss 7 once\n" << true;
        QTest::newRow("dismissed, Always") << "choice dismiss 7 always\n" << true;
        QTest::newRow("snoozed") << "choice snooze 7 once 2 2030-03-31 07:45:00\n" << true;
        QTest::newRow("snoozed, Always") << "choice snooze 4294967295 always 0 2030-03-31 "
                                            "07:31:00\n"
                                         << true;
        QTest::newRow("unknown answer") << "choice postpone 7 once\n" << false;
        QTest::newRow("no alarm") << "choice dismiss once\n" << false;
        QTest::newRow("alarm 0") << "choice dismiss 0 once\n" << false;
        QTest::newRow("leading zero") << "choice dismiss 07 once\n" << false;
        QTest::newRow("alarm past 32 bits") << "choice dismiss 4294967296 once\n" << false;
        QTest::newRow("neither once nor always") << "choice dismiss 7 twice\n" << false;
        QTest::newRow("dismissed with a moment") << "choice dismiss 7 once 2 2030-03-31 07:45:00\n"
                                                 << false;
        QTest::newRow("snoozed without a moment") << "choice snooze 7 once 2\n" << false;
        QTest::newRow("snoozed to no real time") << "choice snooze 7 once 2 2030-02-30 07:45:00\n"
                                                 << false;
        QTest::newRow("negative index") << "choice snooze 7 once -1 2030-03-31 07:45:00\n" << false;
        QTest::newRow("two spaces") << "choice dismiss  7 once\n" << false;
        QTest::newRow("trailing space") << "choice dismiss 7 once \n" << false;
    }

    // A valid line reads back as written; any other is refused, named by its line number, and
    // leaves the record readable as a missed ring, so that it rings again.
    void choiceLines() {
        QFETCH(QString, line);
        QFETCH(bool, valid);
        const std::string text = RingText(line.toStdString());
        const Result<Registration> decoded = RegistrationCodec::Decode(text);
        QVERIFY2(decoded.Ok(), decoded.Message().c_str());
        QCOMPARE(bool(decoded.Value().choice), valid);
        if (!valid) {
            QCOMPARE(StateOf(decoded.Value(), true), RingState::Missed);
            const QString why = QString::fromStdString(decoded.Value().missed.value_or(""));
            QVERIFY2(why.startsWith("its kept choice was refused: line 5: expected"),
                     qPrintable(why));
            return;
        }
        QCOMPARE(RegistrationCodec::Encode(decoded.Value()), text);
    }

    // Choice lines a crafted or damaged record may hold: refused with their reason by every
    // process that reads the ring, which then rings as missed instead of never or forever later.
    void craftedChoiceRingsAsMissed_data() {
        QTest::addColumn<QString>("line"); // %1: the occurrence plus `after`
        QTest::addColumn<int>("after");    // seconds
        QTest::addColumn<QString>("why");  // empty: the choice stands
        constexpr int Day = 24 * 3600;
        QTest::newRow("snooze within reach") << "choice snooze 7 once 1 %1\n" << 300 << QString();
        QTest::newRow("snooze a day on") << "choice snooze 7 always 5 %1\n" << Day << QString();
        QTest::newRow("dismissed") << "choice dismiss 7 once\n" << 0 << QString();
        QTest::newRow("snooze to the end of time")
            << "choice snooze 7 once 1 9999-12-31 23:59:59\n"
            << 0
            << "the snooze's moment 9999-12-31 23:59:59 lies further ahead than the longest "
               "snooze, a day";
        QTest::newRow("snooze past the longest one") << "choice snooze 7 once 5 %1\n"
                                                     << Day + 3 * 3600 << "lies further ahead than";
        QTest::newRow("snooze to no real date") << "choice snooze 7 once 1 2030-02-30 07:35:00\n"
                                                << 0 << "line 5: expected";
        QTest::newRow("snooze before its occurrence")
            << "choice snooze 7 once 1 %1\n"
            << -1 << "lies before the occurrence it snoozes";
        QTest::newRow("alarm 0") << "choice dismiss 0 once\n" << 0 << "line 5: expected";
        QTest::newRow("unknown answer") << "choice ignore 7 once\n" << 0 << "line 5: expected";
    }

    void craftedChoiceRingsAsMissed() {
        QFETCH(QString, line);
        QFETCH(int, after);
        QFETCH(QString, why);
        const TimeZoneGuard zone("UTC");
        DaemonSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        QVERIFY(store.Cancel(sandbox.CreateOrFail(Trigger("7"))).Ok()); // makes the folder
        // Its occurrence a minute ago, the record as its reminder left it with the choice kept.
        const std::int64_t occurrence = DaemonSandbox::Now() - 60;
        const QString moment =
            QString::fromStdString(DaemonSandbox::UtcWallTime(occurrence + after).ToText());
        std::string text =
            RingText(line.contains("%1") ? line.arg(moment).toStdString() : line.toStdString());
        const std::string fixed = "2030-03-31 07:30:00";
        text.replace(text.find(fixed), fixed.size(),
                     DaemonSandbox::UtcWallTime(occurrence).ToText());
        QFile file(sandbox.StoreFolder() + QStringLiteral("/42.ring"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.write(text.data(), qint64(text.size()));
        file.close();

        const RegistrationStore::Rings rings = store.MissedRings().Value();
        QVERIFY(rings.problems.empty());
        QCOMPARE(rings.chosen.size(), std::size_t(why.isEmpty() ? 1 : 0));
        QCOMPARE(rings.missed.size(), std::size_t(why.isEmpty() ? 0 : 1));
        if (why.isEmpty())
            return;
        const QString reason = QString::fromStdString(rings.missed[0].missed.value_or(""));
        QVERIFY2(reason.startsWith("its kept choice was refused: ") && reason.contains(why),
                 qPrintable(reason));
        const Result<std::optional<Registration>> taken = store.TakeMissed(42);
        QVERIFY2(taken.Ok() && taken.Value(), taken.Message().c_str());
        QVERIFY(!taken.Value()->choice);
        QVERIFY(!store.ReadRing(42).Value()->choice); // and gone from the record it rings from
    }

    void choiceWaitsUntilApplied_data() {
        QTest::addColumn<Registration::Choice>("choice");
        QTest::addColumn<bool>("blocksUpdates"); // no one registers the alarm anew meanwhile
        QTest::addColumn<bool>("registersMoment");
        QTest::newRow("Once, dismissed")
            << Registration::Choice{false, 7, true, 0, {}} << true << false;
        QTest::newRow("Once, snoozed")
            << Registration::Choice{true, 7, true, 1, SnoozeMoment} << true << true;
        QTest::newRow("Always, dismissed")
            << Registration::Choice{false, 7, false, 0, {}} << false << false;
        QTest::newRow("Always, snoozed")
            << Registration::Choice{true, 7, false, 1, SnoozeMoment} << false << false;
    }

    // From the reminder that kept it, through processes that must not ring or move it, to the one
    // that applies it and ends the ring.
    void choiceWaitsUntilApplied() {
        QFETCH(Registration::Choice, choice);
        QFETCH(bool, blocksUpdates);
        QFETCH(bool, registersMoment);
        DaemonSandbox sandbox;
        RegistrationStore& store = sandbox.Store();
        const std::uint32_t handle = TakenRing(sandbox);

        // Registered anew while it rang, as a start does for an alarm the file still shows on.
        QVERIFY(store.Update(handle, Trigger("7", {2999, 1, 2, 7, 0, 0})).Ok());
        QVERIFY(!store.KeepChoice(handle + 1, choice).Value()); // no ring of its own
        const Result<bool> kept = store.KeepChoice(handle, choice);
        QVERIFY2(kept.Ok() && kept.Value(), kept.Message().c_str());
        const Registration ring = *store.ReadRing(handle).Value();
        QVERIFY(ring.choice && *ring.choice == choice);
        QVERIFY(!ring.taken); // given up: the next process that can save takes it
        // A Once alarm's registration is as the user chose; an Always alarm's next one stays.
        const auto after = store.Read(handle).Value();
        QCOMPARE(after.has_value(), !blocksUpdates || registersMoment);
        if (registersMoment)
            QVERIFY(after->trigger == Trigger("7", SnoozeMoment));
        QVERIFY(store.Cancel(handle).Ok()); // a start cancels what the file shows off

        // Rung by no one: not missed, not started again, not marked missed.
        const RegistrationStore::Rings rings = store.MissedRings().Value();
        QVERIFY(rings.missed.empty());
        QCOMPARE(rings.chosen.size(), std::size_t(1));
        QVERIFY(!store.TakeMissed(handle).Value());
        QCOMPARE(store.MarkRingStarted(handle, 1900000100).Value().outcome,
                 RegistrationStore::MarkOutcome::NotDue);
        QVERIFY(!store.MarkRingMissed(handle, "gone", [](const Registration&) { return true; })
                     .Value());
        QVERIFY(!store.RingDone(handle).Value()); // no one's yet

        // Another process's start registers every alarm that the file shows on.
        QVERIFY(store.Update(handle, Trigger("7", {2999, 1, 2, 7, 0, 0})).Ok());
        const WallTime tomorrow{2999, 1, 2, 7, 0, 0};
        const auto registered = store.Read(handle).Value();
        const bool movedOn = registered && registered->trigger.start == tomorrow;
        QCOMPARE(movedOn, !blocksUpdates);

        // The process that can save takes it, registers the alarm as the user chose, ends it.
        const auto taken = store.TakeChosen(handle);
        QVERIFY2(taken.Ok() && taken.Value(), taken.Message().c_str());
        QVERIFY(taken.Value()->choice && *taken.Value()->choice == choice);
        QVERIFY(store.TakeChosen(handle).Value()); // again by its taker, after a failed save
        QVERIFY(store.MissedRings().Value().chosen.empty());
        QVERIFY(store.Update(handle, Trigger("7", {2999, 1, 3, 7, 0, 0})).Ok());
        QVERIFY(store.Read(handle).Value()->trigger.start == (WallTime{2999, 1, 3, 7, 0, 0}));
        QVERIFY(store.RingDone(handle).Value());
        QVERIFY(!store.ReadRing(handle).Value());
    }

    // The state disk full as well: the choice still goes into the record, over it in place.
    void choiceKeptOnFullDisk() {
        DaemonSandbox sandbox;
        const SmallFileSystem disk(sandbox.Path(QStringLiteral("state")));
        if (!disk.Error().isEmpty())
            QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1); mounting needs root")
                                 .arg(disk.Error())));
        const std::uint32_t handle = TakenRing(sandbox);
        QVERIFY(disk.Fill());
        const Registration::Choice choice{false, 7, true, 0, {}};
        const Result<bool> kept = sandbox.Store().KeepChoice(handle, choice);
        QVERIFY2(kept.Ok() && kept.Value(), kept.Message().c_str());
        QVERIFY(*sandbox.Store().ReadRing(handle).Value()->choice == choice);
        QCOMPARE(sandbox.Store().MissedRings().Value().chosen.size(), std::size_t(1));
    }
};

QTEST_GUILESS_MAIN(RingChoiceTest)
#include "RingChoiceTest.moc"
