// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppFixture.h"
#include "ProgramWindows.h"
#include "WhenShown.h"
#include "app/Commands.h"
#include "model/DateTime.h"
#include "platform/InterfaceLanguage.h"
#include "platform/StoreProblem.h"
#include "storage/AlarmFile.h"
#include "ui/CAlarmListCtrl.h"
#include "ui/CMainFrame.h"
#include "ui/LateNote.h"
#include "ui/MenuResources.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {
// Checks that the interface speaks Russian under a Russian system locale and English otherwise,
// and that a given locale picks the expected translation. The helpers gather the texts of a window
// and its children and return those with letters of the wrong alphabet, so a failed check can
// print the offenders. Before a test runs, init builds an InterfaceLanguage for the system locale,
// and cleanup drops it afterwards. Tests that try another locale or program path drop that object
// first and build their own. The window tests take their expectations from the environment, so
// covering both branches needs a run under each kind of locale.
bool IsRussian() {
    return QLocale::system().language() == QLocale::Russian;
}

// Every text a widget shows or tells about itself; an edit's contents are the user's, not ours.
QStringList TextsOf(QWidget* widget) {
    // These come from QWidget itself, so any widget has them. Unset ones are empty strings,
    // harmless because the callers look for a letter.
    QStringList texts{widget->windowTitle(),    widget->toolTip(),
                      widget->whatsThis(),      widget->statusTip(),
                      widget->accessibleName(), widget->accessibleDescription()};
    // qobject_cast gives null for a widget of another class, so each block from here on adds texts
    // for its own kind alone.
    if (auto* box = qobject_cast<QMessageBox*>(widget))
        texts << box->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        texts << button->text();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        texts << group->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        texts << edit->placeholderText();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // All entries count, not just the current one, since the others stay out of sight until
        // the list is opened.
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    }
    // Only the header is read. Cells hold the alarms' own data, which must not be judged by the
    // interface's language.
    if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        for (int column = 0; column < tree->columnCount(); ++column)
            texts << tree->headerItem()->text(column);
    }
    // A menu's entries are its actions, so they are covered without opening it. An action with no
    // tooltip of its own answers with its text, so one fault may be listed twice.
    for (const QAction* action : widget->actions())
        texts << action->text() << action->toolTip();
    return texts;
}

// The texts of a window and of everything in it that hold Cyrillic, the user's data left out.
QStringList CyrillicIn(QWidget* window) {
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    // findChildren goes down through all levels but leaves out the window itself; without the
    // prepend its title would go unchecked.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    QStringList found;
    for (QWidget* widget : widgets) {
        for (QString text : TextsOf(widget)) {
            // The loop variable is a copy, so it can be cut freely. Removing just the user's part
            // keeps the program's words around it under test.
            text.remove(UserName).remove(UserText);
            if (text.contains(cyrillic))
                found << widget->objectName() + QStringLiteral(": ") + text;
        }
    }
    return found;
}

// The mirror under a Russian locale: texts of a window that hold a Latin letter, leaving out the
// user's data, the program's name, file names and the project's address.
QStringList LatinIn(QWidget* window, const QStringList& allowed) {
    // The last alternative needs a slash at the start or after a space: "/usr/bin" is dropped,
    // while "and/or" stays and is reported.
    static const QRegularExpression notWords(
        QStringLiteral("Tindrel|https?://\\S+|\\S+\\.wav\\b|(^|\\s)/\\S*"));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    QStringList found;
    for (QWidget* widget : widgets) {
        for (QString text : TextsOf(widget)) {
            // The user's values go first, while still whole: if the pattern ate part of one, the
            // exact removal would no longer find it.
            text.remove(UserName).remove(UserText).remove(notWords);
            // The word boundaries keep an allowed word from hiding a longer one: "OK" is removed
            // where it stands alone, but "BOOK" is left and reported.
            for (const QString& word : allowed)
                text.remove(QRegularExpression(
                    QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word))));
            if (text.contains(latin))
                found << widget->objectName() + QStringLiteral(": ") + text;
        }
    }
    return found;
}
} // namespace

// The program as the locale of its environment (LANG) makes it, and the choice for other locales.
class LanguageTest : public AppFixture {
    Q_OBJECT

private:
    std::unique_ptr<InterfaceLanguage> language;
    const QString SavedDefault = QStringLiteral("NewAlarm"); // a new alarm's name, as saved
    // Latin words a Russian window may show: the buttons' "OK" as written, the licence's name.
    const QStringList Allowed{QStringLiteral("OK"), QStringLiteral("GNU"), QStringLiteral("GPL")};

private slots:
    // Qt Test calls this before each test function and again for each data row, so a test that
    // resets the object does not affect the next.
    void init() {
        language = std::make_unique<InterfaceLanguage>(QCoreApplication::applicationFilePath(),
                                                       QLocale::system());
    }
    void cleanup() { language.reset(); }

    void windowsSpeakTheLocalesLanguage() {
        // Built after init, so texts read during construction are already in the chosen language.
        ProgramWindows windows;
        for (QWidget* window : windows.All()) {
            window->show();
            const QStringList cyrillic = CyrillicIn(window);
            if (IsRussian()) {
                // Russian needs two checks: some Cyrillic must be present, and no unexpected Latin
                // may remain. The title is printed because an empty list has nothing to show.
                QVERIFY2(!cyrillic.isEmpty(), qPrintable(window->windowTitle()));
                const QStringList latin = LatinIn(window, Allowed);
                QVERIFY2(latin.isEmpty(), qPrintable(latin.join('\n')));
            } else {
                QVERIFY2(cyrillic.isEmpty(), qPrintable(cyrillic.join('\n')));
            }
            window->hide();
        }
        // The alphabet checks cannot tell a right text from a wrong or empty one, so one exact
        // title is compared for each of three windows.
        QCOMPARE(windows.alarm->windowTitle(),
                 IsRussian() ? QStringLiteral("Напоминание") : QStringLiteral("Alarm"));
        QCOMPARE(windows.about.windowTitle(), IsRussian() ? QStringLiteral("О программе Tindrel")
                                                          : QStringLiteral("About Tindrel"));
        QCOMPARE(windows.browser->windowTitle(),
                 IsRussian() ? QStringLiteral("Открыть файл") : QStringLiteral("File Open"));
    }

    // The main window with its menu, bar, list and the box of what keeps an alarm from ringing.
    void mainWindowSpeaksTheLocalesLanguage() {
        Reset();
        AlarmTable table;
        Alarm alarm(clock);
        alarm.name = UserName;
        alarm.text = UserText;
        table.Append(alarm);
        // The second alarm carries the default name as saved data; row 1 is compared with it later
        // to show that loading does not translate it.
        alarm.name = SavedDefault;
        table.Append(alarm);
        QVERIFY(SaveFile(table));
        // Makes the service fail, so that the problems box awaited below has something to report.
        service.failCreate = true;
        service.failure = QStringLiteral("no room");
        CAlarmApp app(QString(), ExecutablePath(), Services([](CAlarmApp& owner) {
                          return std::make_unique<CMainFrame>(owner);
                      }));
        QVERIFY(app.PrepareStart());
        QVERIFY(app.OpenMainWindow());
        auto* frame = static_cast<CMainFrame*>(app.Window());
        // Keeps handling events until the box appears or the wait times out. The box is a child of
        // the frame, so the searches below cover its texts too.
        QTRY_VERIFY(frame->findChild<QMessageBox*>(QStringLiteral("problems")));
        const QStringList cyrillic = CyrillicIn(frame);
        if (IsRussian()) {
            QVERIFY(!cyrillic.isEmpty());
            // The failure reason and the saved name are data, Latin under any locale, so they are
            // allowed here on top of the usual words.
            const QStringList latin =
                LatinIn(frame, Allowed + QStringList{service.failure, SavedDefault});
            QVERIFY2(latin.isEmpty(), qPrintable(latin.join('\n')));
        } else {
            QVERIFY2(cyrillic.isEmpty(), qPrintable(cyrillic.join('\n')));
        }
        // The name a new alarm gets is the interface's; one the file holds stays as it was.
        QCOMPARE(frame->List()->topLevelItem(1)->text(1), SavedDefault);
        QString newName;
        // Set up before the command that opens the editor, so the callback is waiting when the
        // dialog appears. It reads the proposed name, then closes with 0, QDialog's rejected
        // result.
        WhenModal([&](QWidget* editor) {
            newName = editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->text();
            static_cast<QDialog*>(editor)->done(0);
        });
        // Closed before the command runs, so this box is out of the way when the callback looks
        // for a nameEdit.
        frame->findChild<QMessageBox*>(QStringLiteral("problems"))->close();
        frame->OnCommand(CommandNew);
        QCOMPARE(newName, IsRussian() ? QStringLiteral("Новое напоминание") : SavedDefault);
    }

    // Texts that are no widget's until they are needed.
    void textsMadeLaterToo() {
        QStringList texts{MenuResources::MainMenuTitle(), StoreProblem::Describe("/dev/null"),
                          LateNote::Text(DateTime::FromFields(2026, 12, 22, 7, 0, 0),
                                         DateTime::FromFields(2026, 12, 22, 7, 5, 0))};
        for (const MenuResources::Item& item : MenuResources::Menu(MenuResources::MainMenuId))
            texts << item.text;
        const QString all = texts.join('\n');
        // In English no joined text may hold Cyrillic, but in Russian a single letter is enough,
        // so the next check pins one exact menu entry.
        QVERIFY2(all.contains(QRegularExpression(QStringLiteral("[\\x{0400}-\\x{04FF}]"))) ==
                     IsRussian(),
                 qPrintable(all));
        QVERIFY2(all.contains(IsRussian() ? QStringLiteral("\u041E Tindrel...") // a Cyrillic О
                                          : QStringLiteral("About Tindrel...")),
                 qPrintable(all));
    }

    // Qt's own buttons follow the locale, not the language the program was written in.
    void qtsOwnTextsFollowTheLocale() {
        // translate returns its source text when no translation is found, so "Cancel" passes
        // without Qt's own catalogue, while the Russian word needs it loaded.
        const QString cancel = QCoreApplication::translate("QPlatformTheme", "Cancel");
        QCOMPARE(cancel, IsRussian() ? QStringLiteral("Отмена") : QStringLiteral("Cancel"));
    }

    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once per row.
    void languageForEachLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("exitText");
        QTest::newRow("Russian") << "ru_RU"
                                 << "ru" << QStringLiteral("Выход");
        QTest::newRow("Russian elsewhere") << "ru_UA"
                                           << "ru" << QStringLiteral("Выход");
        QTest::newRow("English") << "en_US"
                                 << "en" << QStringLiteral("Exit");
        QTest::newRow("British English") << "en_GB"
                                         << "en" << QStringLiteral("Exit");
        // A language without a translation gets English, not the Russian the source texts are
        // written in.
        QTest::newRow("no translation of its own") << "de_DE"
                                                   << "en" << QStringLiteral("Exit");
        QTest::newRow("Ukrainian, not Russian") << "uk_UA"
                                                << "en" << QStringLiteral("Exit");
        QTest::newRow("the C locale") << "C"
                                      << "en" << QStringLiteral("Exit");
    }
    void languageForEachLocale() {
        QFETCH(QString, locale);
        QFETCH(QString, language);
        QFETCH(QString, exitText);
        // QFETCH declares a local named language that hides the member, hence this->. The
        // fixture's object goes first so the two do not overlap.
        this->language.reset();
        const InterfaceLanguage chosen(QCoreApplication::applicationFilePath(), QLocale(locale));
        QCOMPARE(chosen.Language(), language);
        // Language() only reports the choice; the last entry of the menu shows that the texts
        // really follow it.
        QCOMPARE(MenuResources::Menu(MenuResources::MainMenuId).last().text, exitText);
    }

    // An installed copy finds them under its prefix, as it finds its sounds.
    void installedCopyFindsItsTranslations() {
        language.reset();
        QTemporaryDir prefix;
        const QString shipped = prefix.filePath(QStringLiteral("share/tindrel/translations"));
        // No program is put into bin, as only its path is passed on. Both directories must exist
        // beforehand: QFile::copy creates none, and on Unix a path like bin/../share resolves only
        // if bin is there.
        QVERIFY(QDir().mkpath(shipped) && QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
        const QString built =
            QCoreApplication::applicationDirPath() + QStringLiteral("/translations/tindrel_en.qm");
        QVERIFY(QFile::copy(built, shipped + QStringLiteral("/tindrel_en.qm")));
        const InterfaceLanguage chosen(prefix.filePath(QStringLiteral("bin/tindrel")),
                                       QLocale(QStringLiteral("en_US")));
        // The next test gets "ru" when no translation is found, so "en" here means the copied file
        // was used.
        QCOMPARE(chosen.Language(), QStringLiteral("en"));
    }

    // A copy without its translations still starts, in the language the texts are written in.
    void missingTranslationsLeaveTheSourceTexts() {
        language.reset();
        QTemporaryDir elsewhere;
        const InterfaceLanguage chosen(elsewhere.filePath(QStringLiteral("bin/tindrel")),
                                       QLocale(QStringLiteral("en_US")));
        // English was asked for, yet the answer is "ru": Language() names the language in effect,
        // not the one requested.
        QCOMPARE(chosen.Language(), QStringLiteral("ru"));
        QCOMPARE(MenuResources::Menu(MenuResources::MainMenuId).last().text,
                 QStringLiteral("Выход"));
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
