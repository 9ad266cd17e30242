#include "storage/AlarmFile.h"

#include "DateTimeTestSupport.h"
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "model/SoundFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class AlarmFileTest : public QObject {
    Q_OBJECT

    const PinnedClock clock{DateTime::FromFields(2026, 6, 1, 10, 20, 30)};
    QTemporaryDir dir;
    XmlDocument document;

    QString PathOf(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QString Write(const QByteArray& content) {
        const QString path = PathOf("alarms.xml");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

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

    void emptyTable() {
        QVERIFY(SaveAlarms(document, PathOf("alarms.xml"), AlarmTable()));
        AlarmTable loaded;
        loaded.Append(Alarm());
        QVERIFY(LoadAlarms(document, PathOf("alarms.xml"), loaded, clock));
        QCOMPARE(loaded.Count(), 0);
    }

    void nestedAlarmsInDocumentOrder() {
        AlarmTable loaded;
        QVERIFY(LoadAlarms(document, QFINDTESTDATA("../data/alarms-nested.xml"), loaded, clock));
        QStringList names;
        for (int i = 0; i < loaded.Count(); ++i)
            names << loaded[i].name;
        QCOMPARE(names, QStringList({"first", "second", "third", "fourth"}));
        QCOMPARE(loaded[1].time.Time(), QTime(9, 30, 15));
        QCOMPARE(loaded[1].file, SoundFolder::DefaultFile());
        QCOMPARE(loaded[3].file, QStringLiteral("/opt/tindrel/sounds/Alarm3.wav"));
    }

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
        QTest::newRow("empty name and text")
            << QByteArray(R"(name="" text="")") << "" << 1 << 0 << 0u << later;
        QTest::newRow("low 8 bits")
            << QByteArray(R"(state="258" day="-1")") << "NewAlarm" << 2 << 255 << 0u << later;
        QTest::newRow("blanks, sign, trailing text")
            << QByteArray(R"(state="  +2xyz" handle=" -2 ")") << "NewAlarm" << 2 << 0 << 0xFFFFFFFEu
            << later;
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

    void failuresLeaveTheTableEmpty_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("not XML") << QByteArray("alarms, please");
        QTest::newRow("two roots") << QByteArray("<Alarms/><Alarms/>");
    }
    void failuresLeaveTheTableEmpty() {
        QFETCH(QByteArray, content);
        const QString path = content.isEmpty() ? PathOf("none.xml") : Write(content);
        AlarmTable loaded;
        loaded.Append(Alarm());
        QVERIFY(!LoadAlarms(document, path, loaded, clock));
        QCOMPARE(loaded.Count(), 0);
    }

    void failedSaveReportsFalse() {
        AlarmTable table;
        table.Append(Alarm());
        QVERIFY(!SaveAlarms(document, PathOf("no-such-folder/alarms.xml"), table));
        QVERIFY(!SaveAlarms(document, dir.path(), table)); // a folder stands there
    }
};

QTEST_GUILESS_MAIN(AlarmFileTest)
#include "AlarmFileTest.moc"
