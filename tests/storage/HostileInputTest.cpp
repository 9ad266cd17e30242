#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "storage/AlarmFile.h"
#include "storage/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Damaged or hostile files must never crash or hang a loader: it refuses them, or loads what is
// well-formed.
class HostileInputTest : public QObject {
    Q_OBJECT

    const PinnedClock clock;
    QTemporaryDir dir;
    XmlDocument document;

    QString Generated(const char* name, const QByteArray& head, const QByteArray& repeated,
                      int count, const QByteArray& tail) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(head);
        for (int i = 0; i < count; ++i)
            file.write(repeated);
        file.write(tail);
        return path;
    }

private slots:
    void refused_data() {
        QTest::addColumn<QString>("path");
        for (const char* name : {"truncated.xml", "garbage.bin", "empty.xml", "entity-bomb.xml",
                                 "external-entity.xml", "non-utf8.xml"})
            QTest::newRow(name) << QFINDTESTDATA(QStringLiteral("../data/hostile/") + name);
        QTest::newRow("50 MB") << Generated("big.xml", "<Alarms>",
                                            QByteArray(1024, ' ') + "<Alarm name=\"x\"/>",
                                            50 * 1024, "</Alarms>");
    }
    void refused() {
        QFETCH(QString, path);
        QVERIFY(QFile::exists(path));
        AlarmTable alarms;
        alarms.Append(Alarm());
        QVERIFY(!LoadAlarms(document, path, alarms, clock));
        QCOMPARE(alarms.Count(), 0);
        Settings settings;
        settings.countSec = 7;
        QVERIFY(!LoadSettings(document, path, settings));
        QCOMPARE(settings.countSec, quint16(7));
    }

    void deepNestingLoadsTheAlarmAtTheBottom() {
        const int depth = 100000;
        const QString path =
            Generated("deep.xml", "<Alarms>", "<g>", depth, "<Alarm name=\"deep\" state=\"2\"/>");
        QFile file(path);
        file.open(QIODevice::Append);
        for (int i = 0; i < depth; ++i)
            file.write("</g>");
        file.write("</Alarms>");
        file.close();
        AlarmTable alarms;
        QVERIFY(LoadAlarms(document, path, alarms, clock));
        QCOMPARE(alarms.Count(), 1);
        QCOMPARE(alarms[0].name, QStringLiteral("deep"));
        QCOMPARE(alarms[0].state, quint8(Always));
    }

    void longNumbersAreHeldAtTheRangeEnds() {
        AlarmTable alarms;
        QVERIFY(
            LoadAlarms(document, QFINDTESTDATA("../data/hostile/long-digits.xml"), alarms, clock));
        QCOMPARE(alarms.Count(), 1);
        QCOMPARE(alarms[0].state, quint8(0xFF));     // 2147483647, low 8 bits
        QCOMPARE(alarms[0].handle, 0x80000000u);     // -2147483648
        QCOMPARE(alarms[0].time, Alarm(clock).time); // not a time: the new alarm's
    }
};

QTEST_GUILESS_MAIN(HostileInputTest)
#include "HostileInputTest.moc"
