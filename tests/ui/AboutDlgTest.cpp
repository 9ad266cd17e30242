// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AppIcon.h"
#include "ui/CAboutDlg.h"
#include "ui/DialogResult.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// Checks the About dialog and the program's icon on the real widgets, which are found by object
// name. Every test that needs a dialog builds its own, so nothing carries over from one to the
// next and their order does not matter.
class AboutDlgTest : public QObject {
    Q_OBJECT

private slots:
    void showsNameVersionAndIcon() {
        CAboutDlg dlg;
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("About Tindrel"));
        const QStringList lines = dlg.findChild<QLabel*>("nameLabel")->text().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Tindrel"));
        QVERIFY2(lines[1].endsWith(QStringLiteral(TINDREL_VERSION)), qPrintable(lines[1]));
        // The text must fit the pattern and also be a real day: 31.02 of a year has the right
        // shape but gives an invalid date.
        QVERIFY2(QDate::fromString(lines[2], QStringLiteral("dd.MM.yyyy")).isValid(),
                 qPrintable(lines[2]));
        QVERIFY(!dlg.findChild<QLabel*>("contactLabel")->text().isEmpty());
        QVERIFY(!dlg.findChild<QLabel*>("iconLabel")->pixmap().isNull());
    }

    // The licence of LICENSE, and a contact that leads somewhere.
    void rightsNameTheLicence() {
        CAboutDlg dlg;
        const QString rights = dlg.findChild<QLabel*>("rightsLabel")->text();
        QVERIFY2(rights.contains(QStringLiteral("GNU GPL версии 3 или новее")), qPrintable(rights));
        QVERIFY2(!rights.contains(QStringLiteral("Все права защищены")), qPrintable(rights));
        const QString contact = dlg.findChild<QLabel*>("contactLabel")->text();
        QVERIFY2(!contact.contains(QStringLiteral("example.")), qPrintable(contact));
    }

    void iconIsTheProgramsOwn() {
        const QImage image = AppIcon::Get().pixmap(64, 64).toImage();
        QCOMPARE(image.size(), QSize(64, 64));
        // Rows count from the top, so (32, 35) lies just below the centre and (1, 62) is close to
        // the bottom left corner.
        QVERIFY(image.pixelColor(32, 35).alpha() > 0); // the dial's middle
        QCOMPARE(image.pixelColor(1, 62).alpha(), 0);  // a corner outside the clock
    }

    void okAndCloseAnswer() {
        CAboutDlg dlg;
        dlg.show();
        QTest::mouseClick(dlg.findChild<QPushButton*>("okButton"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(OkResult));
        // The result is still OkResult from the click, so the last comparison passes only if
        // close() itself sets CancelResult.
        dlg.show();
        dlg.close();
        QCOMPARE(dlg.result(), int(CancelResult));
    }
};

QTEST_MAIN(AboutDlgTest)
#include "AboutDlgTest.moc"
