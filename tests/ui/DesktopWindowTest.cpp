// SPDX-License-Identifier: GPL-3.0-or-later
#include "WhenShown.h"
#include "ui/MenuBarKeys.h"
#include "ui/MenuResources.h"
#include "ui/WindowPlace.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A main window with the program's "Опции" menu.
struct MenuWindow {
    // The size set here, 280 by 360, is the default that noPlaceYetOpensAtTheDefault expects to
    // find untouched after WindowPlace::Keep. The two numbers must change together.
    MenuWindow() {
        window.setObjectName(QStringLiteral("CMainFrame"));
        options = window.menuBar()->addMenu(MenuResources::MainMenuTitle());
        options->addAction(QStringLiteral("Выход"));
        MenuBarKeys::Attach(window.menuBar());
        window.resize(280, 360);
    }
    QMainWindow window;
    // Owned by the menu bar, which made it in addMenu(), so it lives as long as the window does.
    QMenu* options;
};
} // namespace

// What the main window does as a desktop window: its menu reached from the keyboard, its size and
// place kept between runs.
class DesktopWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir config;

private slots:
    void initTestCase() {
        QVERIFY(config.isValid());
        // Points the configuration at a temporary directory before a test asks for
        // WindowPlace::FilePath(), so that a run neither reads nor overwrites the user's own
        // window place.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    }

    void menuShowsItsTextAndHasAMnemonic() {
        MenuWindow main;
        // The ampersand marks the letter after it as the mnemonic. iconText() gives the same title
        // with the mark stripped, which is the text as the user reads it.
        QCOMPARE(main.options->title(), QStringLiteral("&Опции"));
        QCOMPARE(main.options->menuAction()->iconText(), QStringLiteral("Опции"));
    }

    void keysOpenTheMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier);
        // The letter is taken from the title itself, so the row follows a changed mnemonic. key()
        // drops the Alt that mnemonic() includes, hence the separate modifier column.
        QTest::newRow("Alt and the mnemonic")
            << int(QKeySequence::mnemonic(MenuResources::MainMenuTitle())[0].key())
            << int(Qt::AltModifier);
    }
    void keysOpenTheMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MenuWindow main;
        main.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&main.window));
        // Sent as a keyboard would: QTest's own key clicks know only Latin letters.
        const QString text = key == Qt::Key_F10 ? QString() : QString(QChar(key)).toLower();
        // A letter's key code is its upper-case Unicode value: the Cyrillic О, 0x041E, goes out
        // with the text "о", while F10 carries none.
        QTest::sendKeyEvent(QTest::Click, &main.window, Qt::Key(key), text,
                            Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(main.options->isVisible());
        main.options->close();
    }

    void altAloneReachesTheMenuBar() {
        MenuWindow main;
        main.window.show();
        QVERIFY(QTest::qWaitForWindowActive(&main.window));
        // No other key comes between press and release; with one, Alt would be part of a
        // combination and not a call for the menu bar.
        QTest::keyPress(&main.window, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(&main.window, Qt::Key_Alt);
        QTRY_COMPARE(main.window.menuBar()->activeAction(), main.options->menuAction());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_VERIFY(main.options->isVisible());
        main.options->close();
    }

    void sizeAndPlaceKeptBetweenRuns() {
        // A place left by an earlier test would otherwise be what the first window opens with.
        QFile::remove(WindowPlace::FilePath());
        const QRect kept(QPoint(120, 90), QSize(420, 500));
        {
            MenuWindow first;
            WindowPlace::Keep(&first.window);
            first.window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&first.window));
            first.window.setGeometry(kept);
            // The window system may apply a geometry late. Closing before it has settled could
            // keep the old rectangle instead of this one.
            QTRY_COMPARE(first.window.geometry(), kept);
            first.window.close();
        }
        QVERIFY(QFileInfo(WindowPlace::FilePath()).path().startsWith(config.path()));
        MenuWindow second;
        WindowPlace::Keep(&second.window);
        second.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second.window));
        QCOMPARE(second.window.geometry(), kept);
    }

    void noPlaceYetOpensAtTheDefault() {
        // sizeAndPlaceKeptBetweenRuns has left a file with 420 by 500, which would hide the
        // default size.
        QFile::remove(WindowPlace::FilePath());
        MenuWindow main;
        WindowPlace::Keep(&main.window);
        QCOMPARE(main.window.size(), QSize(280, 360));
    }
};

QTEST_MAIN(DesktopWindowTest)
#include "DesktopWindowTest.moc"
