// SPDX-License-Identifier: GPL-3.0-or-later
#include "CountingRegistrations.h"
#include "DateTimeTestSupport.h"
#include "PinnedClock.h"
#include "app/AlarmBook.h"
#include "app/AlarmEdit.h"
#include "storage/XmlDocument.h"

#include <QTemporaryDir>
#include <QTest>

// The clock went back after an Always alarm rang at its first showing, and the user edits it
// during the repeat: a new time, day or month makes it a new alarm, which rings at its next
// showing; a new name or text leaves it rung, registered for tomorrow.
class EditAfterRingTest : public QObject {
    Q_OBJECT

    static DateTime At(int day, int hour, int minute) {
        return DateTime::FromFields(2026, 10, day, hour, minute, 0);
    }

private slots:
    void editInTheRepeat_data() {
        QTest::addColumn<QStringList>("edits"); // "name", "text", "time HH:MM", "day D"
        QTest::addColumn<DateTime>("expected");
        QTest::newRow("name") << QStringList{"name"} << At(26, 2, 30);
        QTest::newRow("text") << QStringList{"text"} << At(26, 2, 30);
        QTest::newRow("earlier time") << QStringList{"time 02:20"} << At(25, 2, 20);
        QTest::newRow("time changed and back")
            << QStringList{"time 02:40", "time 02:30"} << At(25, 2, 30);
        QTest::newRow("made monthly on this day") << QStringList{"day 25"} << At(25, 2, 30);
    }
    void editInTheRepeat() {
        QFETCH(QStringList, edits);
        QFETCH(DateTime, expected);
        QTemporaryDir dir;
        XmlDocument document;
        PinnedClock clock(At(25, 2, 10)); // the second 02:10, after 02:30 rang
        CountingRegistrations service;
        AlarmBook book(service, clock, QStringLiteral("/usr/bin/tindrel"));
        book.Open(dir.filePath(QStringLiteral("alarms.xml")), document);
        Alarm alarm(clock);
        alarm.state = Always;
        alarm.time = At(1, 2, 30);
        QVERIFY(book.Add(alarm));
        const quint32 handle = book.Alarms()[0].handle;
        service.rang.insert(handle, At(25, 2, 30));
        QVERIFY(book.RegisterAll());
        QCOMPARE(service.registrations[handle].startTime, At(26, 2, 30));

        for (const QString& edit : edits) {
            const Alarm shown = book.Alarms()[0];
            Alarm edited = shown;
            const QStringList words = edit.split(' ');
            if (words[0] == "name")
                edited.name = QStringLiteral("Другое имя");
            else if (words[0] == "text")
                edited.text = QStringLiteral("Другой текст");
            else if (words[0] == "time")
                edited.time = DateTime::ParseTime(words[1]);
            else
                edited.day = quint8(words[1].toInt());
            QVERIFY(book.Replace(0, AlarmEdit::Between(shown, edited)));
        }
        QCOMPARE(service.registrations[handle].startTime, expected);
        // A later start registers it where the edit did.
        book.RegisterAll();
        QCOMPARE(service.registrations[handle].startTime, expected);
    }
};

QTEST_MAIN(EditAfterRingTest)
#include "EditAfterRingTest.moc"
