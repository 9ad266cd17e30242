// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DeviceName.h"

#include <QTemporaryDir>
#include <QTest>

// Checks how DeviceName picks a name: the PRETTY_HOSTNAME entry of a machine-info file first, then
// the host name, then a fixed text. Each table row gives the file's content and the host name, and
// name() writes that content to a temporary folder before it asks.
class DeviceNameTest : public QObject {
    Q_OBJECT

private slots:
    void name_data();
    void name();
};

void DeviceNameTest::name_data() {
    QTest::addColumn<QByteArray>("machineInfo"); // empty: no file
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("quoted") << QByteArray("PRETTY_HOSTNAME=\"Kitchen Tablet\"\n") << "box"
                            << "Kitchen Tablet";
    QTest::newRow("bare") << QByteArray("CHASSIS=laptop\nPRETTY_HOSTNAME=Den\n") << "box"
                          << "Den";
    // Between single quotes a backslash is an ordinary character, while between double quotes, as
    // in the next row, it escapes the quote after it.
    QTest::newRow("single quotes") << QByteArray("PRETTY_HOSTNAME='A \\ B'\n") << "box"
                                   << "A \\ B";
    QTest::newRow("escaped quote") << QByteArray("PRETTY_HOSTNAME=\"Say \\\"hi\\\"\"\n") << "box"
                                   << "Say \"hi\"";
    // The 34 characters of this name come through whole.
    QTest::newRow("longer than 31") << QByteArray("PRETTY_HOSTNAME=\"Anna's Workstation Upstairs "
                                                  "Office\"\n")
                                    << "box"
                                    << "Anna's Workstation Upstairs Office";
    QTest::newRow("commented out") << QByteArray("#PRETTY_HOSTNAME=Old\nCHASSIS=desktop\n") << "box"
                                   << "box";
    // An entry with an empty value counts as no entry, so the host name is used.
    QTest::newRow("empty value") << QByteArray("PRETTY_HOSTNAME=\"\"\n") << "box"
                                 << "box";
    QTest::newRow("no file") << QByteArray() << "box"
                             << "box";
    QTest::newRow("nothing at all") << QByteArray() << ""
                                    << "My Device";
}

void DeviceNameTest::name() {
    QFETCH(QByteArray, machineInfo);
    QFETCH(QString, hostName);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const QString path = folder.filePath("machine-info");
    if (!machineInfo.isEmpty()) {
        // The file closes at the end of this block, which flushes the content before
        // DeviceName::From reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(machineInfo);
    }
    QCOMPARE(DeviceName::From(path, hostName), expected);
}

QTEST_GUILESS_MAIN(DeviceNameTest)
#include "DeviceNameTest.moc"
