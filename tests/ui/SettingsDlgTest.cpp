// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CSettingsDlg.h"
#include "ui/DialogResult.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Drives the settings dialog through its widgets, found by object name, and checks both what it
// shows and what it hands back in its public fields. Each test builds its own dialog, so no state
// passes between them. The stored values go into the fields before show(), which is when the
// controls take them over, and the fields are read again after a button has ended the dialog.
// Tests with a table get their rows from the slot of the same name ending in _data.
template <typename T> T* Find(const QWidget& dlg, const QString& name) {
    return dlg.findChild<T*>(name);
}

// Closes the next message box that the dialog opens and tells its text.
std::shared_ptr<QString> AnswerNextMessage(QWidget& owner) {
    // Shared between the caller and the timer's lambda, as the text is filled in only later, while
    // the caller already holds the pointer. It stays empty if no box ever comes up.
    auto text = std::make_shared<QString>();
    // Owned by the dialog, so a poll that never finds a box ends with the dialog.
    auto* poll = new QTimer(&owner);
    QObject::connect(poll, &QTimer::timeout, &owner, [&owner, poll, text] {
        // A box may exist as a child before it is on the screen; only a visible one is answered,
        // otherwise the next tick looks again.
        if (auto* box = owner.findChild<QMessageBox*>(); box && box->isVisible()) {
            *text = box->text();
            // One answer per call: the poll is retired before the box closes, so that a later box
            // is left alone.
            poll->deleteLater();
            box->accept();
        }
    });
    poll->start(10);
    return text;
}
} // namespace

// QtTest runs the private slots as tests, in the order they are declared.
class SettingsDlgTest : public QObject {
    Q_OBJECT

private slots:
    void slidersHoldEachOther_data() {
        // The moved slider stops at the other one, which stays where it is: a start dragged to 80
        // with the end at 60 lands on 60, and the end is still 60.
        QTest::addColumn<QString>("moved"); // "from" or "to"
        QTest::addColumn<QString>("how");   // "drag" to `target`, "pageUp" or "pageDown"
        // Read for drags only; the paging rows carry 0 as a filler.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("fromAfter");
        QTest::addColumn<int>("toAfter");
        QTest::newRow("start dragged past the end") << "from"
                                                    << "drag" << 80 << 0 << 60 << 60 << 60;
        QTest::newRow("end dragged below the start") << "to"
                                                     << "drag" << 20 << 40 << 60 << 40 << 40;
        // A page is 10, as the last row shows (60 to 70), so 55 would go to 65 and is held at 60.
        QTest::newRow("start paged past the end") << "from"
                                                  << "pageUp" << 0 << 55 << 60 << 60 << 60;
        QTest::newRow("end paged below the start") << "to"
                                                   << "pageDown" << 0 << 50 << 55 << 50 << 50;
        // Exactly reaching the other slider is allowed: 50 plus 10 is 60.
        QTest::newRow("start paged up to the end") << "from"
                                                   << "pageUp" << 0 << 50 << 60 << 60 << 60;
        QTest::newRow("start dragged within") << "from"
                                              << "drag" << 30 << 10 << 60 << 30 << 60;
        QTest::newRow("end paged within") << "to"
                                          << "pageUp" << 0 << 10 << 60 << 10 << 70;
    }

    void slidersHoldEachOther() {
        QFETCH(QString, moved);
        QFETCH(QString, how);
        QFETCH(int, from);
        QFETCH(int, to);
        CSettingsDlg dlg;
        dlg.procFrom = from;
        dlg.procTo = to;
        dlg.show();
        // The object names are built from the column: "from" gives fromSlider and fromPercent.
        auto* slider = Find<QSlider>(dlg, moved + QStringLiteral("Slider"));
        auto* label = Find<QLabel>(dlg, moved + QStringLiteral("Percent"));
        const QString labelBefore = label->text();

        if (how == QLatin1String("drag")) {
            QFETCH(int, target);
            // Holding the slider down makes the position change count as a drag in progress; the
            // release below is what settles the value and updates the label.
            slider->setSliderDown(true);
            slider->setSliderPosition(target);
            QCOMPARE(label->text(), labelBefore); // nothing follows the thumb while it moves
            slider->setSliderDown(false);
        } else {
            QTest::keyClick(slider,
                            how == QLatin1String("pageUp") ? Qt::Key_PageUp : Qt::Key_PageDown);
        }

        QFETCH(int, fromAfter);
        QFETCH(int, toAfter);
        QCOMPARE(Find<QSlider>(dlg, QStringLiteral("fromSlider"))->value(), fromAfter);
        QCOMPARE(Find<QSlider>(dlg, QStringLiteral("toSlider"))->value(), toAfter);
        // The label shows the value after the limit was applied, so the drag to 80 reads 60%, not
        // 80%.
        QCOMPARE(Find<QLabel>(dlg, QStringLiteral("fromPercent"))->text(),
                 QStringLiteral("%1%").arg(moved == QLatin1String("from") ? fromAfter : from));
        QCOMPARE(Find<QLabel>(dlg, QStringLiteral("toPercent"))->text(),
                 QStringLiteral("%1%").arg(moved == QLatin1String("to") ? toAfter : to));
        QTest::mouseClick(Find<QPushButton>(dlg, QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dlg.procFrom, fromAfter);
        QCOMPARE(dlg.procTo, toAfter);
    }

    // The sliders limit each other only when moved: a stored pair that is already crossed is shown
    // as it is, not pulled together.
    void startAboveEndShownUnchanged() {
        CSettingsDlg dlg;
        dlg.procFrom = 70;
        dlg.procTo = 30;
        dlg.show();
        QCOMPARE(Find<QSlider>(dlg, QStringLiteral("fromSlider"))->value(), 70);
        QCOMPARE(Find<QSlider>(dlg, QStringLiteral("toSlider"))->value(), 30);
        QCOMPARE(Find<QLabel>(dlg, QStringLiteral("fromPercent"))->text(), QStringLiteral("70%"));
    }

    void editWithoutNumberRefused_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("duration") << "countSecEdit";
        QTest::newRow("rise") << "countSecUpEdit";
    }

    void editWithoutNumberRefused() {
        QFETCH(QString, edit);
        CSettingsDlg dlg;
        dlg.show();
        auto* target = Find<QLineEdit>(dlg, edit);
        target->clear();
        // Focus starts elsewhere, so that finding it on the edit afterwards proves the refusal
        // moved it there.
        Find<QCheckBox>(dlg, QStringLiteral("confirmCheck"))->setFocus();
        // Must be set up before OK is clicked, since the message box can hold up that click until
        // it is closed.
        const auto message = AnswerNextMessage(dlg);

        Find<QPushButton>(dlg, QStringLiteral("okButton"))->click();

        QCOMPARE(*message, QStringLiteral("Введите целое число."));
        QVERIFY(dlg.isVisible());
        // 0 is the result a QDialog starts with, so the refused OK has not ended it.
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(dlg.focusWidget(), target);

        // The same dialog must still be usable: with a number in the edit, the second OK goes
        // through.
        QTest::keyClicks(target, QStringLiteral("7"));
        Find<QPushButton>(dlg, QStringLiteral("okButton"))->click();
        QCOMPARE(dlg.result(), int(OkResult));
        QCOMPARE(edit == QLatin1String("countSecEdit") ? dlg.countSec : dlg.countSecUp, 7);
    }

    // Stored values beyond what the controls allow: four digits where typing stops at three, 150
    // on a slider that ends at 100, and a flag other than 0 or 1.
    void storedValuesShownInFull() {
        CSettingsDlg dlg;
        dlg.confirmDelete = 5;
        dlg.countSec = 1200;
        dlg.countSecUp = 4500;
        dlg.procFrom = 150;
        dlg.procTo = 100;
        dlg.show();
        auto* countSec = Find<QLineEdit>(dlg, QStringLiteral("countSecEdit"));
        QCOMPARE(countSec->text(), QStringLiteral("1200"));
        QCOMPARE(Find<QLineEdit>(dlg, QStringLiteral("countSecUpEdit"))->text(),
                 QStringLiteral("4500"));
        QVERIFY(Find<QCheckBox>(dlg, QStringLiteral("confirmCheck"))->isChecked());
        // The slider stops at its maximum while the label still tells the stored 150.
        QCOMPARE(Find<QSlider>(dlg, QStringLiteral("fromSlider"))->value(), 100);
        QCOMPARE(Find<QLabel>(dlg, QStringLiteral("fromPercent"))->text(), QStringLiteral("150%"));

        // The cursor goes to the end with nothing selected, as typing over a selection would
        // replace it. The text is already longer than typing allows, so the 7 is refused and 1200
        // stays.
        countSec->end(false);
        QTest::keyClicks(countSec, QStringLiteral("7"));
        QCOMPARE(countSec->text(), QStringLiteral("1200"));

        QTest::mouseClick(Find<QPushButton>(dlg, QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(OkResult));
        QCOMPARE(dlg.countSec, 1200);
        QCOMPARE(dlg.countSecUp, 4500);
        // OK takes the start from the slider, so 150 becomes 100, and the flag from the check box,
        // so 5 becomes 1. The numbers in the edits come back unchanged.
        QCOMPARE(dlg.procFrom, 100);
        QCOMPARE(dlg.confirmDelete, 1);
    }

    void typedValuesTakenAsTyped_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("taken");
        // The lower bound of 5 holds for the arrows only; a typed 0 is accepted.
        QTest::newRow("0 below the arrows' range") << "countSecEdit"
                                                   << "0"
                                                   << "0" << 0;
        QTest::newRow("fourth character refused") << "countSecUpEdit"
                                                  << "9999"
                                                  << "999" << 999;
        // Characters other than digits are dropped one by one while the rest go in, so "4x-2"
        // leaves 42.
        QTest::newRow("digits only") << "countSecEdit"
                                     << "4x-2"
                                     << "42" << 42;
    }

    void typedValuesTakenAsTyped() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        CSettingsDlg dlg;
        dlg.show();
        auto* target = Find<QLineEdit>(dlg, edit);
        target->clear();
        QTest::keyClicks(target, typed);
        // QTEST compares with the named column of the current row, so no QFETCH is needed for it.
        QTEST(target->text(), "shown");
        QTest::mouseClick(Find<QPushButton>(dlg, QStringLiteral("okButton")), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(OkResult));
        QTEST(edit == QLatin1String("countSecEdit") ? dlg.countSec : dlg.countSecUp, "taken");
    }

    void arrowsHoldTheirRange_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("start");
        // Only chooses which arrow button is clicked; no key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        // The duration runs from 5 to 300 and the rise from 0 to 300; at either end a further
        // click changes nothing.
        QTest::newRow("duration top") << "countSec"
                                      << "300" << int(Qt::Key_Up) << "300";
        QTest::newRow("duration bottom") << "countSec"
                                         << "5" << int(Qt::Key_Down) << "5";
        // A value below the range counts from its bottom: 0 is taken as 5, and one step up gives
        // 6, not 1.
        QTest::newRow("typed 0, duration up") << "countSec"
                                              << "0" << int(Qt::Key_Up) << "6";
        QTest::newRow("rise bottom") << "countSecUp"
                                     << "0" << int(Qt::Key_Down) << "0";
        QTest::newRow("rise top") << "countSecUp"
                                  << "300" << int(Qt::Key_Up) << "300";
    }

    void arrowsHoldTheirRange() {
        QFETCH(QString, edit);
        QFETCH(QString, start);
        QFETCH(int, key);
        CSettingsDlg dlg;
        dlg.show();
        auto* target = Find<QLineEdit>(dlg, edit + QStringLiteral("Edit"));
        target->setText(start);
        auto* arrows = Find<QWidget>(dlg, edit + QStringLiteral("Arrows"));
        QTest::mouseClick(arrows->findChild<QToolButton*>(key == Qt::Key_Up ? "up" : "down"),
                          Qt::LeftButton);
        QTEST(target->text(), "expected");
    }

    void cancelEndsWithCancel() {
        CSettingsDlg dlg;
        dlg.show();
        Find<QLineEdit>(dlg, QStringLiteral("countSecEdit"))->setText(QStringLiteral("90"));
        QTest::mouseClick(Find<QPushButton>(dlg, QStringLiteral("cancelButton")), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(CancelResult));
        // 60 is what a new dialog holds, as the test sets no duration; the 90 in the edit is
        // dropped.
        QCOMPARE(dlg.countSec, 60);
    }
};

QTEST_MAIN(SettingsDlgTest)
#include "SettingsDlgTest.moc"
