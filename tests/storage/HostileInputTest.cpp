// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostileFiles.h"
#include "PinnedClock.h"
#include "model/AlarmTable.h"
#include "model/Settings.h"
#include "storage/AlarmFile.h"
#include "storage/SettingsFile.h"
#include "storage/XmlTreeReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Damaged or hostile files must never crash or hang a loader: it refuses them, or loads what is
// well-formed.
class HostileInputTest : public QObject {
    Q_OBJECT

    const PinnedClock clock;
    QTemporaryDir dir;
    // Shared by refused and accepted inputs alike, so anything a failed load left in it would
    // disturb the next one.
    XmlDocument document;

    // Writes head, then repeated count times, then tail. Going piece by piece keeps a 50 MB file
    // out of memory. Opening for writing truncates, so data rows can use the same name again.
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
                                 "external-entity.xml", "non-utf8.xml", "fuzz-reused-names.xml"})
            QTest::newRow(name) << QFINDTESTDATA(QStringLiteral("../data/hostile/") + name);
        // Each piece is 1,024 blanks and a 17-byte element, and 51,200 of them make about 53
        // million bytes. The content is well-formed, so its bulk is the reason to refuse it.
        QTest::newRow("50 MB") << Generated("big.xml", "<Alarms>",
                                            QByteArray(1024, ' ') + "<Alarm name=\"x\"/>",
                                            50 * 1024, "</Alarms>");
    }
    void refused() {
        QFETCH(QString, path);
        // A path that does not exist would be refused as well, and the test would pass without
        // reading the input.
        QVERIFY(QFile::exists(path));
        AlarmTable alarms;
        alarms.Append(Alarm());
        QVERIFY(!LoadAlarms(document, path, alarms, clock));
        QCOMPARE(alarms.Count(), 0);
        Settings settings;
        // The loaders differ on failure: LoadAlarms empties the table, while LoadSettings leaves
        // the caller's values as they were. The 7 makes that visible.
        settings.countSec = 7;
        QVERIFY(!LoadSettings(document, path, settings));
        QCOMPARE(settings.countSec, quint16(7));
    }

    // Inputs small on disk and costly without limits: each is loaded or refused at once.
    void generatedInputs_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loads");
        for (const HostileFiles::Kind& kind : HostileFiles::Kinds()) {
            // Blanks in the kind's name become dashes, so "10k attributes" is written to
            // 10k-attributes.
            const QString path =
                dir.filePath(QLatin1String(kind.name).toString().replace(' ', '-'));
            QVERIFY(HostileFiles::Write(QLatin1String(kind.name), path));
            QTest::newRow(kind.name) << path << kind.loads;
        }
    }
    void generatedInputs() {
        QFETCH(QString, path);
        QFETCH(bool, loads);
        AlarmTable alarms;
        QCOMPARE(LoadAlarms(document, path, alarms, clock), loads);
        QCOMPARE(alarms.Count(), loads ? 1 : 0);
        if (loads) {
            QCOMPARE(alarms[0].handle, 7u);
            QCOMPARE(alarms[0].state, quint8(Off));
        }
        Settings settings;
        settings.countSec = 7;
        QCOMPARE(LoadSettings(document, path, settings), loads);
        // A load that succeeds sets countSec to 60 although the file names no such value; a
        // refused one leaves the 7.
        QCOMPARE(settings.countSec, quint16(loads ? 60 : 7));
    }

    // The attributes are counted before parsing; what looks like one inside quotes, a comment, a
    // CDATA section or a processing instruction is none.
    void attributeCount_data() {
        QTest::addColumn<QByteArray>("markup"); // repeated 10,001 times
        QTest::addColumn<bool>("loads");
        QTest::newRow("attributes") << QByteArray(" a%1=\"\"") << false;
        QTest::newRow("in a value") << QByteArray("=>'") << true;
        QTest::newRow("in a comment") << QByteArray("<!-- a= -->") << true;
        QTest::newRow("in CDATA") << QByteArray("<![CDATA[ a= ]]>") << true;
        QTest::newRow("in a processing instruction") << QByteArray("<?p a=\"\"?>") << true;
    }
    // The markup chooses the shape of the file: a placeholder builds numbered attributes on one
    // element, a leading equals sign builds two long values, and the rest is repeated between the
    // tags of the document element.
    void attributeCount() {
        QFETCH(QByteArray, markup);
        QFETCH(bool, loads);
        QByteArray content;
        if (markup.contains("%1")) {
            content = "<Alarms><Alarm";
            // The bound is inclusive, which gives one attribute more than the limit. Numbered
            // names keep them distinct, so the count and not a duplicate name is what gets
            // refused.
            for (int i = 0; i <= XmlTreeReader::MaxAttributes; ++i)
                content += QString::fromLatin1(markup).arg(i).toLatin1();
            content += "/></Alarms>";
        } else if (markup.startsWith('=')) {
            // Inside quotes a > does not end the tag, and a double quote does not close a value in
            // single quotes. A counter that ignored quoting would find more than 20,000 equals
            // signs here, where the element has two attributes.
            content = "<Alarms><Alarm name=\"" + QByteArray("=>").repeated(10001) + "\" text='" +
                      QByteArray("=\"").repeated(10001) + "'/></Alarms>";
        } else {
            content = "<Alarms>" + markup.repeated(XmlTreeReader::MaxAttributes + 1) +
                      "<Alarm/></Alarms>";
        }
        // The whole content goes in as the head, with nothing repeated.
        const QString path = Generated("count.xml", content, QByteArray(), 0, QByteArray());
        AlarmTable alarms;
        QCOMPARE(LoadAlarms(document, path, alarms, clock), loads);
        QCOMPARE(alarms.Count(), loads ? 1 : 0);
    }

    // Alarms nested in other elements are read down to a depth no file of ours comes near.
    void nestingIsReadUpToTheDepthLimit_data() {
        QTest::addColumn<int>("depth"); // of the Alarm element, the document element being 1
        QTest::addColumn<bool>("loads");
        QTest::newRow("at the limit") << XmlTreeReader::MaxDepth << true;
        QTest::newRow("beyond it") << XmlTreeReader::MaxDepth + 1 << false;
    }
    void nestingIsReadUpToTheDepthLimit() {
        QFETCH(int, depth);
        QFETCH(bool, loads);
        // The document element and the Alarm take one level each. For a depth of 5 that leaves
        // three groups, at levels 2 to 4.
        const int groups = depth - 2;
        const QString path = Generated("deep.xml", "<Alarms>" + QByteArray("<g>").repeated(groups),
                                       "<Alarm name=\"deep\" state=\"2\"/>", 1,
                                       QByteArray("</g>").repeated(groups) + "</Alarms>");
        AlarmTable alarms;
        QCOMPARE(LoadAlarms(document, path, alarms, clock), loads);
        QCOMPARE(alarms.Count(), loads ? 1 : 0);
        if (loads) {
            QCOMPARE(alarms[0].name, QStringLiteral("deep"));
            QCOMPARE(alarms[0].state, quint8(Always));
        }
    }

    // Found by fuzzing: names kept by reference into the parser's buffers changed under the
    // document as the parser reused them.
    void namesStayRightWhileTheParserReusesItsBuffers() {
        // 2,000 different element and attribute names are enough to tell a kept name from one
        // overwritten by a later one.
        QByteArray content = "<Alarms>";
        for (int i = 0; i < 2000; ++i)
            content += "<E" + QByteArray::number(i) + " a" + QByteArray::number(i) + "=\"v\"/>";
        const QString path = Generated("names.xml", content, "</Alarms>", 1, QByteArray());
        QVERIFY(document.Load(path));
        const auto& children = document.DocumentElement()->Children();
        QCOMPARE(children.size(), size_t(2000));
        // The names are compared after the whole file is parsed, when a reference into a reused
        // buffer would already show other text.
        for (size_t i = 0; i < children.size(); ++i) {
            QCOMPARE(children[i]->TagName(), QStringLiteral("E%1").arg(i));
            QCOMPARE(children[i]->Attribute(QStringLiteral("a%1").arg(i)), QStringLiteral("v"));
        }
    }

    // A number is first held at the end of the signed 32-bit range and then cut to its field. So
    // the state comes from 0x7FFFFFFF, whose low byte is 0xFF, and the handle is the bit pattern
    // of the lowest signed value.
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
