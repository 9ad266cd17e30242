// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTimeTestSupport.h"
#include "TestHome.h"
#include "model/AlarmTable.h"
#include "model/SystemClock.h"
#include "registrations/RegistrationStore.h"
#include "storage/AlarmFile.h"

#include <QProcess>
#include <QTest>

// A plain start of the real program registers every switched-on alarm with the real scheduler
// store, keeps the handles in its file and cancels what belongs to switched-off alarms.
class PlainStartRegistersTest : public QObject {
    Q_OBJECT

    static Alarm Daily(quint8 state, const DateTime& at, quint32 handle = 0) {
        // A handle left at 0 means the alarm has no registration yet and the start must make one;
        // a nonzero handle ties the alarm to a registration that already exists.
        Alarm alarm;
        alarm.state = state;
        alarm.time = at;
        alarm.handle = handle;
        return alarm;
    }

private slots:
    void registersOnAlarmsAndCancelsTheOffOne() {
        TestHome home;
        const QString tindrel = home.Install(QStringLiteral("tindrel"));
        // The test opens the same folder that the started program registers in, so it can prepare
        // a registration and later read the program's own.
        RegistrationStore store((home.StateFolder() + "/tindrel/registrations").toStdString());
        // This one exists before the program starts and belongs to the switched-off alarm below.
        // It is only there to be cancelled, so its empty arguments do not matter.
        const auto offRegistration = store.Create({tindrel.toStdString(), "", {2030, 1, 1}});
        QVERIFY2(offRegistration.Ok(), offRegistration.Message().c_str());

        // All times derive from this single reading, so the expected starts can be worked out
        // exactly, however long the program takes.
        const DateTime now = SystemClock::Instance().Now();
        const DateTime inTwoHours = now.AddSpan(0, 2, 0, 0);
        const DateTime anHourAgo = now.AddSpan(0, -1, 0, 0);
        AlarmTable alarms;
        alarms.Append(Daily(Once, inTwoHours));
        alarms.Append(Daily(Always, anHourAgo));
        alarms.Append(Daily(Off, now, offRegistration.Value()));
        XmlDocument document;
        const QString file = home.AppFolder() + "/alarms.xml";
        QVERIFY(SaveAlarms(document, file, alarms));

        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.start(tindrel, {});
        QVERIFY(program.waitForStarted());
        // Each try loads the file into `alarms` again, replacing the table built above. The count
        // is checked before the indexing, as a load may give fewer rows. The wait ends only when
        // both new handles are saved and the old registration is gone.
        QTRY_VERIFY_WITH_TIMEOUT(LoadAlarms(document, file, alarms, SystemClock::Instance()) &&
                                     alarms.Count() == 3 && alarms[0].handle != 0 &&
                                     alarms[1].handle != 0 &&
                                     !store.Exists(offRegistration.Value()).Value(),
                                 30000);
        // The program keeps running after its start; once it has ended, it cannot change the store
        // during the checks below.
        program.kill();
        program.waitForFinished();

        // With now at 12:00, the Once alarm keeps 14:00 today, while the Always alarm of 11:00 has
        // passed and must be registered for 11:00 tomorrow.
        const QList<DateTime> expected{inTwoHours, anHourAgo.AddSpan(1, 0, 0, 0)};
        for (int i = 0; i < 2; ++i) {
            const auto read = store.Read(alarms[i].handle);
            QVERIFY2(read.Ok() && read.Value(), read.Message().c_str());
            const RegistrationTrigger& trigger = read.Value()->trigger;
            QCOMPARE(QString::fromStdString(trigger.application), tindrel);
            // The registration passes the alarm's handle in decimal, the same number that the file
            // keeps for that alarm.
            QCOMPARE(QString::fromStdString(trigger.arguments), QString::number(alarms[i].handle));
            QCOMPARE(FromWallTime(trigger.start), expected[i]);
        }
        QCOMPARE(alarms[2].handle, offRegistration.Value()); // a cancel keeps the handle
    }
};

QTEST_GUILESS_MAIN(PlainStartRegistersTest)
#include "PlainStartRegistersTest.moc"
