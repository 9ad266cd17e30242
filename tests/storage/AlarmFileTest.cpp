// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AlarmFile.h"

#include "DateTimeTestSupport.h"
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "model/SoundFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

// Checks that SaveAlarms and LoadAlarms carry an AlarmTable through an XML file and back, and what
// a load makes of absent, odd or broken input. The tests write into one temporary folder and share
// one XmlDocument, so a result left over from an earlier call would show up in a later test. A
// pinned clock makes the time of a new alarm predictable. The sounds folder is set once before the
// tests run, because default and resolved sound paths depend on it.
class AlarmFileTest : public QObject {
    Q_OBJECT

    const PinnedClock clock{DateTime::FromFields(2026, 6, 1, 10, 20, 30)};
    // Lives as long as the test object, so files of one test are still there for the next; the
    // folder is deleted together with the object.
    QTemporaryDir dir;
    XmlDocument document;

    QString PathOf(const char* name) const { return dir.filePath(QLatin1String(name)); }

    // Truncating drops what an earlier test or data row left under the same name. The file is
    // closed when the function returns, so the caller can load the path at once.
    QString Write(const QByteArray& content) {
        const QString path = PathOf("alarms.xml");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

    // The mask keeps the permission, set-id and sticky bits and drops the file type. A failed stat
    // gives -1, which equals no mode, so a comparison fails instead of passing by chance.
    static int ModeOf(const QString& path) {
        struct stat info {};
        return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                     : -1;
    }

    // Holds what a careless writer would damage: both kinds of quotes, an ampersand and angle
    // brackets for the escaping, single digits in 07:05:09 for the padding, and a date that must
    // not come back from the file.
    static Alarm Sample(const QString& name, quint32 handle) {
        Alarm alarm;
        alarm.name = name;
        alarm.text = QStringLiteral("say \"hi\" & <leave>");
        alarm.state = Always;
        alarm.month = 12;
        alarm.day = 31;
        alarm.time = DateTime::FromFields(2026, 1, 2, 7, 5, 9);
        alarm.handle = handle;
        alarm.file = QStringLiteral("/home/u/it's <a> & \"b\".wav");
        return alarm;
    }

private slots:
    void initTestCase() { SoundFolder::Set(QStringLiteral("/opt/tindrel/sounds")); }

    // The handle 0x80000001 lies above the signed 32-bit range and must survive being stored as a
    // negative number. The second alarm covers the other end, with handle 0 and a null name, which
    // QString compares equal to the empty one it may come back as.
    void roundTripKeepsEveryField() {
        AlarmTable saved;
        saved.Append(Sample(QStringLiteral("<first> & \"quoted\" 'one'"), 0x80000001u));
        saved.Append(Sample(QString(), 0));
        QVERIFY(SaveAlarms(document, PathOf("alarms.xml"), saved));

        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, PathOf("alarms.xml"), loaded, clock));
        QCOMPARE(loaded.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(loaded[i].name, saved[i].name);
            QCOMPARE(loaded[i].text, saved[i].text);
            QCOMPARE(loaded[i].state, saved[i].state);
            QCOMPARE(loaded[i].month, saved[i].month);
            QCOMPARE(loaded[i].day, saved[i].day);
            QCOMPARE(loaded[i].handle, saved[i].handle);
            QCOMPARE(loaded[i].file, saved[i].file);
            QCOMPARE(loaded[i].time.Time(), saved[i].time.Time());
            QCOMPARE(loaded[i].time.Date(), DateTime().Date()); // only the time of day is stored
        }
    }

    // Handles are written as signed 32-bit numbers, so 0xFFFFFFFF becomes -1. The expected text
    // ends at file=, which leaves the escaping of the sound path to the round trip test.
    void writesTheAttributesInOrder() {
        AlarmTable table;
        table.Append(Sample(QStringLiteral("n"), 0xFFFFFFFFu));
        QVERIFY(SaveAlarms(document, PathOf("alarms.xml"), table));
        QFile file(PathOf("alarms.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY2(
            content.contains(
                "<Alarm name=\"n\" text=\"say &quot;hi&quot; &amp; &lt;leave&gt;\" state=\"2\" "
                "month=\"12\" day=\"31\" time=\"07:05:09\" handle=\"-1\" file="),
            content.constData());
    }

    // The table starts with one alarm, so a count of 0 shows that a load replaces the content
    // instead of adding to it.
    void emptyTable() {
        QVERIFY(SaveAlarms(document, PathOf("alarms.xml"), AlarmTable()));
        AlarmTable loaded;
        loaded.Append(Alarm());
        QVERIFY(LoadAlarms(document, PathOf("alarms.xml"), loaded, clock));
        QCOMPARE(loaded.Count(), 0);
    }

    // Alarms are collected at whatever level they stand, in the order their tags appear in the
    // file.
    void nestedAlarmsInDocumentOrder() {
        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, QFINDTESTDATA("../data/alarms-nested.xml"), loaded, clock));
        QStringList names;
        for (int i = 0; i < loaded.Count(); ++i)
            names << loaded[i].name;
        QCOMPARE(names, QStringList({"first", "second", "third", "fourth"}));
        QCOMPARE(loaded[1].time.Time(), QTime(9, 30, 15));
        QCOMPARE(loaded[1].file, SoundFolder::DefaultFile());
        // Loading keeps a handheld path as stored; mapping it to the sounds folder is the job of
        // SoundFolder::Resolve.
        QCOMPARE(loaded[3].file, QStringLiteral("\\Windows\\Alarm3.wav"));
    }

    // A load followed by a save must give back the handheld path itself. If the resolved path were
    // written instead, the file would become tied to the sounds folder of this machine.
    void storedSoundPathsStayAsWritten() {
        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, QFINDTESTDATA("../data/alarms-nested.xml"), loaded, clock));
        QVERIFY(SaveAlarms(document, PathOf("alarms.xml"), loaded));
        QFile file(PathOf("alarms.xml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(R"(file="\Windows\Alarm3.wav")"));
    }

    void handheldSoundPathsResolveToTheSoundsFolder_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("handheld") << "\\Windows\\Alarm3.wav"
                                  << "/opt/tindrel/sounds/Alarm3.wav";
        QTest::newRow("any case") << "\\WINDOWS\\ring.wav"
                                  << "/opt/tindrel/sounds/ring.wav";
        QTest::newRow("absolute") << "/home/u/a.wav"
                                  << "/home/u/a.wav";
        QTest::newRow("other handheld folder") << "\\My Documents\\a.wav"
                                               << "\\My Documents\\a.wav";
    }
    void handheldSoundPathsResolveToTheSoundsFolder() {
        QFETCH(QString, stored);
        QFETCH(QString, resolved);
        QCOMPARE(SoundFolder::Resolve(stored), resolved);
    }

    // An Alarm element without attributes gets the values of a new alarm. Its time is compared
    // whole, date included: 10:20:30 on the pinned day plus one minute gives 10:21:30 on the same
    // day.
    void missingAttributesTakeNewAlarmValues() {
        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, Write("<Alarms><Alarm/></Alarms>"), loaded, clock));
        QCOMPARE(loaded.Count(), 1);
        const Alarm& alarm = loaded[0];
        QCOMPARE(alarm.state, quint8(Once));
        QCOMPARE(alarm.name, QStringLiteral("NewAlarm"));
        QVERIFY(alarm.text.isEmpty());
        QCOMPARE(alarm.day, quint8(0));
        QCOMPARE(alarm.month, quint8(0));
        QCOMPARE(alarm.handle, 0u);
        QCOMPARE(alarm.file, SoundFolder::DefaultFile());
        QCOMPARE(alarm.time, clock.Now().AddSpan(0, 0, 1, 0));
    }

    void attributeValues_data() {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("day");
        QTest::addColumn<quint32>("handle");
        QTest::addColumn<QTime>("time");
        const QTime later(10, 21, 30); // a new alarm's time: the pinned clock plus a minute
        // An attribute that is present but empty counts as given, so the name stays empty and does
        // not turn into NewAlarm.
        QTest::newRow("empty name and text")
            << QByteArray(R"(name="" text="")") << "" << 1 << 0 << 0u << later;
        // Numbers are cut to the width of the field: 258 is 256 + 2 and leaves 2, and -1 leaves
        // 255.
        QTest::newRow("low 8 bits")
            << QByteArray(R"(state="258" day="-1")") << "NewAlarm" << 2 << 255 << 0u << later;
        // Leading blanks and a sign are accepted, and reading stops at the first character that is
        // no digit. The handle -2 becomes 2^32 - 2, which is 0xFFFFFFFE.
        QTest::newRow("blanks, sign, trailing text")
            << QByteArray(R"(state="  +2xyz" handle=" -2 ")") << "NewAlarm" << 2 << 0 << 0xFFFFFFFEu
            << later;
        // Text without digits reads as 0. That differs from an absent state, which becomes 1.
        QTest::newRow("no digits")
            << QByteArray(R"(state="on" handle="x1")") << "NewAlarm" << 0 << 0 << 0u << later;
        QTest::newRow("unreadable time keeps the new alarm's")
            << QByteArray(R"(time="soon")") << "NewAlarm" << 1 << 0 << 0u << later;
        QTest::newRow("time without seconds")
            << QByteArray(R"(time="6:45")") << "NewAlarm" << 1 << 0 << 0u << QTime(6, 45);
    }
    void attributeValues() {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, name);
        QFETCH(int, state);
        QFETCH(int, day);
        QFETCH(quint32, handle);
        QFETCH(QTime, time);
        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, Write("<Alarms><Alarm " + attributes + "/></Alarms>"), loaded,
                           clock));
        QCOMPARE(loaded.Count(), 1);
        QCOMPARE(loaded[0].name, name);
        QCOMPARE(int(loaded[0].state), state);
        QCOMPARE(int(loaded[0].day), day);
        QCOMPARE(loaded[0].handle, handle);
        QCOMPARE(loaded[0].time.Time(), time);
    }

    // An empty content stands for a path that was never written. Two roots are each well-formed
    // alone, but XML allows a single document element.
    void failuresLeaveTheTableEmpty_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not XML") << QByteArray("alarms, please");
        QTest::newRow("two roots") << QByteArray("<Alarms/><Alarms/>");
    }
    // The alarm put in beforehand must be gone after the failed load, so a caller cannot take old
    // alarms for the content of the file.
    void failuresLeaveTheTableEmpty() {
        QFETCH(QByteArray, content);
        const QString path = content.isEmpty() ? PathOf("none.xml") : Write(content);
        AlarmTable loaded;
        loaded.Append(Alarm());
        QVERIFY(!LoadAlarms(document, path, loaded, clock));
        QCOMPARE(loaded.Count(), 0);
    }

    // A character XML cannot carry must not block every later save of the table.
    void unsafeCharactersAreReplacedOnSave_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("character");
        // The two halves of the surrogate pair for U+1F600. Together they are a valid character,
        // but either one alone has no UTF-8 form.
        const QChar loneHigh(0xD83D), loneLow(0xDE00);
        for (const char* field : {"name", "text", "file"}) {
            QTest::addRow("%s U+0001", field) << field << QString(QChar(0x0001));
            QTest::addRow("%s U+001B", field) << field << QString(QChar(0x001B));
            QTest::addRow("%s lone high surrogate", field) << field << QString(loneHigh);
            QTest::addRow("%s lone low surrogate", field) << field << QString(loneLow);
            QTest::addRow("%s U+FFFE", field) << field << QString(QChar(0xFFFE));
        }
    }
    void unsafeCharactersAreReplacedOnSave() {
        QFETCH(QString, field);
        QFETCH(QString, character);
        // The valid neighbours must come back untouched. An XML parser turns raw tabs and line
        // ends in an attribute into blanks, so they survive only when written as character
        // references. The tab and the b beside the tested character also keep a lone surrogate
        // from joining the pair of U+1F600.
        const QString around = QStringLiteral("a\t%1b\n\U0001F600\r\n");
        Alarm alarm = Sample(QStringLiteral("n"), 1);
        // A reference, so the assignment below changes the chosen field of the alarm itself.
        QString& value = field == QLatin1String("name")   ? alarm.name
                         : field == QLatin1String("text") ? alarm.text
                                                          : alarm.file;
        value = around.arg(character);
        AlarmTable table;
        table.Append(alarm);
        QVERIFY(SaveAlarms(document, PathOf("alarms.xml"), table));
        QCOMPARE(document.SaveError(), 0);

        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, PathOf("alarms.xml"), loaded, clock));
        QCOMPARE(loaded.Count(), 1);
        const Alarm& back = loaded[0];
        const QString& read = field == QLatin1String("name")   ? back.name
                              : field == QLatin1String("text") ? back.text
                                                               : back.file;
        // One bad character becomes exactly one U+FFFD, and nothing around it shifts or
        // disappears.
        QCOMPARE(read, around.arg(QChar(0xFFFD)));
    }

    // Removing the file first makes the initial save create it. The second save meets a file with
    // mode 0644 and must not carry that mode over.
    void savedFilesArePrivate() {
        const QString path = PathOf("private.xml");
        QFile::remove(path);
        QVERIFY(SaveAlarms(document, path, AlarmTable()));
        QCOMPARE(ModeOf(path), 0600);
        // One shared by an earlier version becomes private on the next save.
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0644) == 0);
        QVERIFY(SaveAlarms(document, path, AlarmTable()));
        QCOMPARE(ModeOf(path), 0600);
    }

    // The saves share one document, so SaveError must give the reason of the latest one: ENOENT
    // for the absent folder, then EISDIR, then 0 again after a success.
    void failedSaveReportsFalse() {
        AlarmTable table;
        table.Append(Alarm());
        QVERIFY(!SaveAlarms(document, PathOf("no-such-folder/alarms.xml"), table));
        QCOMPARE(document.SaveError(), ENOENT);
        QVERIFY(!SaveAlarms(document, dir.path(), table)); // a folder stands there
        QCOMPARE(document.SaveError(), EISDIR);
        QVERIFY(SaveAlarms(document, PathOf("alarms.xml"), table));
        QCOMPARE(document.SaveError(), 0);
        // No file matching *.new-* may stay behind after the failures or the success. QDir leaves
        // out dot files unless Hidden is given.
        QCOMPARE(QDir(dir.path()).entryList({"*.new-*"}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(AlarmFileTest)
#include "AlarmFileTest.moc"
