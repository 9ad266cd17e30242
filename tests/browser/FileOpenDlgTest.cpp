// SPDX-License-Identifier: GPL-3.0-or-later
#include "LocaleGuard.h"
#include "browser/CFileOpenDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace {
// Stands as the tree root's text, in place of the temporary folder's own name.
const QString Device = QStringLiteral("Test Device");
// A fixed time lets the list's date column be compared with a literal, 15.03.2021 under the
// Russian locale.
const QDateTime AccessTime(QDate(2021, 3, 15), QTime(12, 0));

// The length is set without writing any content, since the tests look only at names, sizes and
// dates. A failed QVERIFY here leaves only this helper, and the caller goes on.
void MakeFile(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    // setFileTime() works only on an open file, so it comes before the QFile goes out of scope and
    // closes.
    QVERIFY(file.setFileTime(AccessTime, QFileDevice::FileAccessTime));
}

// Looks at direct children only. A null item gives null, so calls can be nested, as in
// Child(Child(Root(), "Alpha"), "Beta"), and the result checked once.
QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text) {
    for (int i = 0; item && i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == text)
            return item->child(i);
    }
    return nullptr;
}

// Sorted, so that callers compare which folders are there and not their order;
// namesStandInAFileManagersOrder() reads the items itself for that reason.
QStringList ChildNames(const QTreeWidgetItem* item) {
    QStringList names;
    for (int i = 0; i < item->childCount(); ++i)
        names << item->child(i)->text(0);
    names.sort();
    return names;
}
} // namespace

// Drives a real dialog over a small folder tree on disk, through clicks, keys and toolbar actions,
// and reads the outcome from its widgets and its public fields. init() builds a new folder and
// dialog for each test and cleanup() drops them, so a test may delete folders or move the splitter
// without touching the next one. The helpers look the widgets up afresh at each call and need a
// living dialog.
class FileOpenDlgTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sizeText_data();
    void sizeText();
    void rootIsTheDeviceAndListsItsMatchingFiles();
    void folderPathAndFileNameGiveTheChosenFile();
    void treeIsReadOneLevelAheadOfWhatIsShown();
    void linkLoopIsFollowedOncePerPath();
    void deepFolderNamesWereCutShort();
    void unreadableFolderIsEmpty();
    void viewModesRefillTheListWhenItComesBack();
    void okIsEnabledOnlyByAClickOnAFile();
    void keysChooseTheCurrentFile_data();
    void keysChooseTheCurrentFile();
    void tabReachesEveryButton();
    void folderChangeDropsTheChosenFile();
    void splitterDragKeepsTheGap();
    void splitterStaysInsideTheClientArea();
    void splitterIsFixedOutsideSplitView();
    void cancelEndsWithTwo();
    void namesStandInAFileManagersOrder();
    void nameColumnTakesTheWidthLeft();

private:
    QTreeWidget* Tree() const { return dialog->findChild<QTreeWidget*>("folderTree"); }
    QTreeWidget* List() const { return dialog->findChild<QTreeWidget*>("fileList"); }
    // Null when no toolbar action carries the command.
    QAction* Button(int command) const;
    QTreeWidgetItem* Root() const { return Tree()->topLevelItem(0); }
    // The names lead down from the root item, which is not named itself. Null when one of them is
    // missing.
    QTreeWidgetItem* Expand(const QStringList& names) const;
    QStringList ListedNames() const;
    QTreeWidgetItem* Listed(const QString& name) const;
    void Click(const QString& file);
    void Drag(int fromY, int toY);
    // Joins as the dialog's folderPath does, so a relative path compared with folderPath needs its
    // closing slash.
    QString Root(const QString& relative) const { return folder->path() + "/" + relative; }

    // Pinned before init() builds the first dialog and until the last is gone: the date format and
    // the sort order the tests expect are Russian.
    LocaleGuard locale{QLocale(QLocale::Russian, QLocale::Russia)};
    // Declared before the dialog that reads it, so it is also destroyed after it.
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<CFileOpenDlg> dialog;
};

// Alpha/Beta/Gamma with a link from Beta back up to Alpha, a link from Links to Alpha, a folder
// named like a sound, sizes on both sides of the unit limits, and hidden entries.
void FileOpenDlgTest::init() {
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QDir root(folder->path());
    // mkpath() makes the parents too. Sounds.wav is a folder whose name matches the file pattern,
    // to show that the list does not go by the name alone.
    for (const char* path : {"Alpha/Beta/Gamma", "Links", "Sounds.wav", "Doomed/Inner", ".hidden"})
        QVERIFY(root.mkpath(path));
    // Link targets are relative to the folder the link stands in: ".." seen from Alpha/Beta is
    // Alpha.
    QVERIFY(QFile::link("..", Root("Alpha/Beta/up")));
    QVERIFY(QFile::link("../Alpha", Root("Links/toAlpha")));
    MakeFile(Root("tiny.wav"), 1024);
    MakeFile(Root("small.wav"), 1025);
    MakeFile(Root("mega.wav"), 1048576);
    MakeFile(Root("big.WAV"), 1048577);
    MakeFile(Root("notes.txt"), 10);
    MakeFile(Root(".secret.wav"), 10);
    MakeFile(Root("Alpha/Beta/Gamma/ring.wav"), 10);

    // The pattern is in place before the dialog is first shown. The size is fixed because the
    // splitter tests compare literal pixel rows, which hold for a height of 320.
    dialog = std::make_unique<CFileOpenDlg>(nullptr, folder->path(), Device);
    dialog->filePattern = QStringLiteral("*.wav");
    dialog->resize(240, 320);
    dialog->show();
}

void FileOpenDlgTest::cleanup() {
    // The dialog goes first, while the folder it shows still exists.
    dialog.reset();
    folder.reset();
}

// The command number is kept in the action's data, so the search depends neither on the button's
// text nor on its place in the toolbar.
QAction* FileOpenDlgTest::Button(int command) const {
    for (QAction* action : dialog->findChild<QToolBar*>()->actions()) {
        if (action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

// Expands each folder on the way down, as a user does, and returns the last one.
QTreeWidgetItem* FileOpenDlgTest::Expand(const QStringList& names) const {
    QTreeWidgetItem* item = Root();
    for (const QString& name : names) {
        // Expanding comes before the lookup because it is what reads the next level: Beta has no
        // children until Alpha is expanded. For Alpha, Beta, Gamma this expands the root, Alpha
        // and Beta, and leaves Gamma itself collapsed.
        Tree()->expandItem(item);
        item = Child(item, name);
        if (!item)
            return nullptr;
    }
    return item;
}

// Sorted like ChildNames(), so it says nothing about the order on screen.
QStringList FileOpenDlgTest::ListedNames() const {
    QStringList names;
    for (int i = 0; i < List()->topLevelItemCount(); ++i)
        names << List()->topLevelItem(i)->text(0);
    names.sort();
    return names;
}

// Compares the whole text of the name column. Null when the file is not listed.
QTreeWidgetItem* FileOpenDlgTest::Listed(const QString& name) const {
    const QList<QTreeWidgetItem*> found = List()->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

void FileOpenDlgTest::Click(const QString& file) {
    QTreeWidgetItem* item = Listed(file);
    QVERIFY(item);
    // visualItemRect() is in the viewport's coordinates, so the click is sent to the viewport and
    // not to the list around it.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                      List()->visualItemRect(item).center());
}

// The events go to the dialog itself, whose bare surface between tree and list is the splitter.
// Both rows are in the dialog's coordinates, and the band moves by their difference unless it
// meets a limit.
void FileOpenDlgTest::Drag(int fromY, int toY) {
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(100, fromY));
    QTest::mouseMove(dialog.get(), QPoint(100, toY));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(100, toY));
}

void FileOpenDlgTest::sizeText_data() {
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << quint64(0) << "0";
    QTest::newRow("1024") << quint64(1024) << "1024";
    // A unit starts one byte above its limit: 1024 is still written in bytes, while 1025 / 1024
    // gives 1K.
    QTest::newRow("1025") << quint64(1025) << "1K";
    QTest::newRow("1048576") << quint64(1048576) << "1024K";
    QTest::newRow("1048577") << quint64(1048577) << "1M";
    // 5000000 / 1048576 is about 4.77: the fraction is cut off, not rounded.
    QTest::newRow("5000000") << quint64(5000000) << "4M";
    // The first factor is 64 bits wide, so the whole product is computed in 64 bits; 5368709120
    // would not fit in 32. There is no unit above M, hence 5120M.
    QTest::newRow("above 4 GiB") << quint64(5) * 1024 * 1024 * 1024 << "5120M";
}

void FileOpenDlgTest::sizeText() {
    QFETCH(quint64, size);
    QFETCH(QString, text);
    QCOMPARE(CFileOpenDlg::SizeText(size), text);
}

// Folders never stand in the list, not even one named like a sound; hidden entries stand
// nowhere; the pattern matches without regard to case.
void FileOpenDlgTest::rootIsTheDeviceAndListsItsMatchingFiles() {
    QCOMPARE(Tree()->topLevelItemCount(), 1);
    QCOMPARE(Root()->text(0), Device);
    QCOMPARE(Tree()->currentItem(), Root());
    // The path ends in a slash, so a file name can be appended to it directly.
    QCOMPARE(dialog->folderPath, folder->path() + "/");
    QCOMPARE(ChildNames(Root()), QStringList({"Alpha", "Doomed", "Links", "Sounds.wav"}));
    QCOMPARE(ListedNames(), QStringList({"big.WAV", "mega.wav", "small.wav", "tiny.wav"}));
    const QStringList sizes{Listed("tiny.wav")->text(1), Listed("small.wav")->text(1),
                            Listed("mega.wav")->text(1), Listed("big.WAV")->text(1)};
    QCOMPARE(sizes, QStringList({"1024", "1K", "1024K", "1M"}));
    // MakeFile() sets the access time alone, so this date cannot come from the modification time,
    // which is that of the test run.
    QCOMPARE(Listed("tiny.wav")->text(2), QStringLiteral("15.03.2021"));
}

void FileOpenDlgTest::folderPathAndFileNameGiveTheChosenFile() {
    QTreeWidgetItem* gamma = Expand({"Alpha", "Beta", "Gamma"});
    QVERIFY(gamma);
    Tree()->setCurrentItem(gamma);
    QCOMPARE(dialog->folderPath, Root("Alpha/Beta/Gamma/"));
    QCOMPARE(ListedNames(), QStringList({"ring.wav"}));
    Click("ring.wav");
    // trigger() does nothing on a disabled action, so the click on the file has to come first.
    Button(CFileOpenDlg::CommandOk)->trigger();
    QCOMPARE(dialog->result(), int(CFileOpenDlg::ResultOk));
    QVERIFY(QFile::exists(dialog->folderPath + dialog->fileName));
    QCOMPARE(dialog->fileName, QStringLiteral("ring.wav"));
}

void FileOpenDlgTest::treeIsReadOneLevelAheadOfWhatIsShown() {
    QTreeWidgetItem* beta = Child(Child(Root(), "Alpha"), "Beta");
    QVERIFY(beta);
    // Beta itself is known while Alpha is still collapsed, but what Beta holds is not.
    QCOMPARE(beta->childCount(), 0);
    // Expanding Alpha brings Beta into view, and only then are Beta's folders read, which gives
    // Beta its expand mark.
    Tree()->expandItem(Child(Root(), "Alpha"));
    QCOMPARE(ChildNames(beta), QStringList({"Gamma", "up"}));
}

// Beta/up leads back to Alpha, which stands on its own path: it shows, but as a leaf. Reached
// through Links/toAlpha, Alpha's folders are there once more, with the same loop cut.
void FileOpenDlgTest::linkLoopIsFollowedOncePerPath() {
    QTreeWidgetItem* up = Expand({"Alpha", "Beta", "up"});
    QVERIFY(up);
    Tree()->expandItem(up);
    QCOMPARE(up->childCount(), 0);

    QTreeWidgetItem* gamma = Expand({"Links", "toAlpha", "Beta", "Gamma"});
    QVERIFY(gamma);
    QTreeWidgetItem* linkedUp = Expand({"Links", "toAlpha", "Beta", "up"});
    Tree()->expandItem(linkedUp);
    QCOMPARE(linkedUp->childCount(), 0);
    Tree()->setCurrentItem(gamma);
    // The path is kept as it was walked, through the link, and is not resolved to
    // Alpha/Beta/Gamma.
    QCOMPARE(dialog->folderPath, Root("Links/toAlpha/Beta/Gamma/"));
    QCOMPARE(ListedNames(), QStringList({"ring.wav"}));
}

// A narrow tree scrolls sideways to show a deep folder's whole name.
void FileOpenDlgTest::deepFolderNamesWereCutShort() {
    Tree()->resize(120, Tree()->height());
    QTreeWidgetItem* gamma = Expand({"Alpha", "Beta", "Gamma"});
    QVERIFY(gamma);
    Tree()->setCurrentItem(gamma);
    // A column wider than the viewport is what gives the tree something to scroll; one fitted to
    // the viewport would cut the name.
    QVERIFY(Tree()->columnWidth(0) > Tree()->viewport()->width());
}

void FileOpenDlgTest::unreadableFolderIsEmpty() {
    // Inner is already an item, read ahead when the dialog was shown, and now has no folder behind
    // it. The removal comes before Expand(), because expanding Doomed is what reads Inner's
    // content.
    QVERIFY(QDir(Root("Doomed/Inner")).removeRecursively());
    QTreeWidgetItem* inner = Expand({"Doomed", "Inner"});
    QVERIFY(inner);
    QCOMPARE(inner->childCount(), 0);
    Tree()->setCurrentItem(inner);
    QCOMPARE(List()->topLevelItemCount(), 0);
}

// While only the tree shows, a new folder changes the folder path but not the list; the list
// is refilled for that folder when it shows again.
void FileOpenDlgTest::viewModesRefillTheListWhenItComesBack() {
    // The area of tree, band and list together, taken while all are shown; either one must fill
    // exactly this when it stands alone.
    const QRect whole(Tree()->geometry().topLeft(), List()->geometry().bottomRight());
    QVERIFY(Button(CFileOpenDlg::CommandSplit)->isChecked());

    Button(CFileOpenDlg::CommandFoldersOnly)->trigger();
    QVERIFY(Button(CFileOpenDlg::CommandFoldersOnly)->isChecked());
    QVERIFY(!Button(CFileOpenDlg::CommandSplit)->isChecked());
    QVERIFY(List()->isHidden());
    QCOMPARE(Tree()->geometry(), whole);
    Tree()->setCurrentItem(Expand({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(dialog->folderPath, Root("Alpha/Beta/Gamma/"));
    // Still the root's four sounds, although the current folder is now Gamma.
    QCOMPARE(ListedNames().size(), 4);

    Button(CFileOpenDlg::CommandFilesOnly)->trigger();
    QVERIFY(Button(CFileOpenDlg::CommandFilesOnly)->isChecked());
    QVERIFY(Tree()->isHidden());
    QCOMPARE(List()->geometry(), whole);
    QCOMPARE(ListedNames(), QStringList({"ring.wav"}));

    Button(CFileOpenDlg::CommandFoldersOnly)->trigger();
    // The folder changes once more while the list is hidden, so the split view too has to refill
    // it: from Gamma's one file to the root's four.
    Tree()->setCurrentItem(Root());
    Button(CFileOpenDlg::CommandSplit)->trigger();
    QVERIFY(Tree()->isVisible() && List()->isVisible());
    QCOMPARE(ListedNames().size(), 4);
}

// Moving the list's selection with the keys chooses nothing; a click that leaves no file
// selected takes the choice back but keeps the last name.
void FileOpenDlgTest::okIsEnabledOnlyByAClickOnAFile() {
    QAction* ok = Button(CFileOpenDlg::CommandOk);
    QVERIFY(!ok->isEnabled());
    List()->setFocus();
    // The key makes a file current, and OK must still stay disabled.
    QTest::keyClick(List(), Qt::Key_Down);
    QVERIFY(List()->currentItem());
    QVERIFY(!ok->isEnabled());

    Click("mega.wav");
    QVERIFY(ok->isEnabled());
    QCOMPARE(dialog->fileName, QStringLiteral("mega.wav"));
    QTest::keyClick(List(), Qt::Key_Down);
    QCOMPARE(dialog->fileName, QStringLiteral("mega.wav"));

    // Three pixels above the lower edge, below the last of the four rows; itemAt() confirms that
    // no file lies there.
    const QPoint emptyArea(20, List()->viewport()->height() - 3);
    QVERIFY(!List()->itemAt(emptyArea));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, emptyArea);
    QVERIFY(List()->selectedItems().isEmpty());
    QVERIFY(!ok->isEnabled());
    QCOMPARE(dialog->fileName, QStringLiteral("mega.wav"));
}

// Space is the keyboard's click on the current file, Return its double click; the arrows only move.
void FileOpenDlgTest::keysChooseTheCurrentFile_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("ended");
    QTest::newRow("Space chooses") << int(Qt::Key_Space) << false;
    QTest::newRow("Return chooses and confirms") << int(Qt::Key_Return) << true;
}
void FileOpenDlgTest::keysChooseTheCurrentFile() {
    QFETCH(int, key);
    QFETCH(bool, ended);
    List()->setFocus();
    // NoUpdate makes the file current without selecting it, so the selection checked below can
    // only come from the key.
    List()->setCurrentItem(Listed("small.wav"), 0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(List(), Qt::Key(key));
    QCOMPARE(dialog->fileName, QStringLiteral("small.wav"));
    QCOMPARE(List()->selectedItems(), {Listed("small.wav")});
    QVERIFY(Button(CFileOpenDlg::CommandOk)->isEnabled());
    QCOMPARE(dialog->isVisible(), !ended);
    if (ended)
        QCOMPARE(dialog->result(), int(CFileOpenDlg::ResultOk));
}

// The toolbar holds the only way to OK and to the views: Tab goes round the tree, the list and
// every button, and Space presses the one it is on.
void FileOpenDlgTest::tabReachesEveryButton() {
    // Qt reports a focus widget only while one of the application's windows is active; without it
    // the loops below would end at once.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    List()->setFocus();
    List()->setCurrentItem(Listed("tiny.wav"), 0, QItemSelectionModel::NoUpdate);
    // A disabled button takes no focus, so a file is chosen first to enable OK.
    QTest::keyClick(List(), Qt::Key_Space);
    auto* toolbar = dialog->findChild<QToolBar*>();
    QSet<QWidget*> expected{Tree(), List()};
    for (QAction* action : toolbar->actions()) {
        if (!action->isSeparator())
            expected << toolbar->widgetForAction(action);
    }
    QSet<QWidget*> reached;
    // Twice as many steps as there are widgets make a full round with room to spare, and bound the
    // loop if Tab gets stuck.
    for (int i = 0; i < 2 * expected.size() && QApplication::focusWidget(); ++i) {
        reached << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Equal sets work both ways: no expected widget is skipped, and Tab stops on nothing else.
    QCOMPARE(reached, expected);
    QWidget* ok = toolbar->widgetForAction(Button(CFileOpenDlg::CommandOk));
    for (int i = 0; i < expected.size() && QApplication::focusWidget() != ok; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(ok, Qt::Key_Space);
    QCOMPARE(dialog->result(), int(CFileOpenDlg::ResultOk));
    QCOMPARE(dialog->fileName, QStringLiteral("tiny.wav"));
}

// Keeping the name would let OK return the new folder joined with a file of the old one.
void FileOpenDlgTest::folderChangeDropsTheChosenFile() {
    Click("tiny.wav");
    QVERIFY(Button(CFileOpenDlg::CommandOk)->isEnabled());
    // With the name kept, folderPath and fileName would join to Alpha/tiny.wav, a file that does
    // not exist.
    Tree()->setCurrentItem(Child(Root(), "Alpha"));
    QVERIFY(!Button(CFileOpenDlg::CommandOk)->isEnabled());
    QCOMPARE(dialog->fileName, QString());
}

// The band is 7 pixels: a line at its first and at its last row, the dialog's surface between.
void FileOpenDlgTest::splitterDragKeepsTheGap() {
    const QRect tree = Tree()->geometry();
    const QRect list = List()->geometry();
    // The tree takes rows 23 to 151, the band 152 to 158, and the list starts at 159.
    // QRect::bottom() is the last row inside, hence the added 1.
    QCOMPARE(tree.top(), 23);
    QCOMPARE(tree.bottom() + 1, 152);
    QCOMPARE(list.top(), 159);

    // Row 155 lies in the band, and 20 rows further down put its first row at 152 + 20 = 172.
    Drag(155, 175);
    const int splitter = 172;
    QCOMPARE(Tree()->geometry(), tree.adjusted(0, 0, 0, 20));
    QCOMPARE(List()->geometry(), list.adjusted(0, 20, 0, 0));
    const QImage image = dialog->grab().toImage();
    const QRgb black = qRgb(0, 0, 0);
    // The middle row stands for the surface. It must not be black, or the two lines could not be
    // told from what lies between them.
    const QRgb surface = image.pixel(100, splitter + 3);
    QVERIFY(surface != black);
    for (int x = 0; x < dialog->width(); ++x) {
        QCOMPARE(image.pixel(x, splitter), black);
        QCOMPARE(image.pixel(x, splitter + 6), black);
        for (int y = splitter + 1; y < splitter + 6; ++y)
            QCOMPARE(image.pixel(x, y), surface);
    }
}

void FileOpenDlgTest::splitterStaysInsideTheClientArea() {
    const int listBottom = List()->geometry().bottom();
    // A target far below the dialog stops the band where the list has no height left; the band
    // keeps its 7 rows.
    Drag(155, 2000);
    QCOMPARE(List()->height(), 0);
    QCOMPARE(Tree()->geometry().bottom() + 1 + 7, List()->geometry().top());
    Drag(155 + listBottom, -2000);
    // At the other end the tree has no height, and the list starts right under the band, at 23 + 7
    // = 30. Its lower edge has not moved in either drag.
    QCOMPARE(Tree()->height(), 0);
    QCOMPARE(List()->geometry().top(), 23 + 7);
    QCOMPARE(List()->geometry().bottom(), listBottom);
}

void FileOpenDlgTest::splitterIsFixedOutsideSplitView() {
    for (int command : {CFileOpenDlg::CommandFoldersOnly, CFileOpenDlg::CommandFilesOnly}) {
        Button(command)->trigger();
        QWidget* shown = command == CFileOpenDlg::CommandFoldersOnly ? Tree() : List();
        const QRect before = shown->geometry();
        Drag(10, 60);
        QCOMPARE(shown->geometry(), before);
    }
    Button(CFileOpenDlg::CommandSplit)->trigger();
    // The list is back at its first row, so the drags made in the single views have left no shift
    // for later.
    QCOMPARE(List()->geometry().top(), 159);
}

void FileOpenDlgTest::cancelEndsWithTwo() {
    Button(CFileOpenDlg::CommandCancel)->trigger();
    QCOMPARE(dialog->result(), int(CFileOpenDlg::ResultCancel));
    // Shown again because Escape is the second way to cancel and needs an open dialog.
    dialog->show();
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCOMPARE(dialog->result(), int(CFileOpenDlg::ResultCancel));
    QVERIFY(dialog->isHidden());
}

// Builds the QApplication that widgets need. The tests defined below it run as well, since Qt Test
// finds them through the slots declared in the class.
QTEST_MAIN(FileOpenDlgTest)
#include "FileOpenDlgTest.moc"

// Mixed case, Cyrillic and numbers, created in an order of their own so that the listing's order
// cannot pass for the sorted one.
void FileOpenDlgTest::namesStandInAFileManagersOrder() {
    // A folder and dialog of its own, since init()'s names are too few and too alike to show the
    // order.
    QTemporaryDir mixed;
    QDir root(mixed.path());
    for (const char* name : {"zeta", "Ёлка", "beta", "яблоко", "Alpha", "Гамма", "ALPHA2"})
        QVERIFY(root.mkpath(QString::fromUtf8(name)));
    for (const char* name :
         {"b.wav", "Звонок.wav", "Alarm10.wav", "alarm2.wav", "ёж.wav", "Азбука.wav", "A.wav"})
        MakeFile(mixed.filePath(QString::fromUtf8(name)), 10);
    CFileOpenDlg browser(nullptr, mixed.path(), Device);
    browser.filePattern = QStringLiteral("*.wav");
    browser.show();
    auto* tree = browser.findChild<QTreeWidget*>("folderTree");
    auto* list = browser.findChild<QTreeWidget*>("fileList");
    // Read item by item in the order shown; ChildNames() and ListedNames() would sort the names
    // and hide a wrong order.
    QStringList folders;
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
        folders << tree->topLevelItem(0)->child(i)->text(0);
    QStringList files;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        files << list->topLevelItem(i)->text(0);

    // Russian collation puts Cyrillic before Latin; Ё stands with Е.
    QCOMPARE(folders, QStringList({"Гамма", "Ёлка", "яблоко", "Alpha", "ALPHA2", "beta", "zeta"}));
    // Case is ignored and digits count as numbers: alarm2 stands before Alarm10, although as plain
    // text "1" comes before "2".
    QCOMPARE(files, QStringList({"Азбука.wav", "ёж.wav", "Звонок.wav", "A.wav", "alarm2.wav",
                                 "Alarm10.wav", "b.wav"}));
}

void FileOpenDlgTest::nameColumnTakesTheWidthLeft() {
    dialog->resize(600, 320);
    QHeaderView* header = List()->header();
    // Retried because the sections may be laid out only once the event loop has run after the
    // resize. An exact sum means neither a gap nor a sideways scroll.
    QTRY_COMPARE(header->sectionSize(0) + header->sectionSize(1) + header->sectionSize(2),
                 List()->viewport()->width());
    QCOMPARE(header->sectionSize(1), 60);
    QCOMPARE(header->sectionSize(2), 60);
    const int name = List()->fontMetrics().horizontalAdvance(QStringLiteral("Alarm1.wav"));
    // The name column must have room for the icon and a typical name, with 16 pixels to spare.
    QVERIFY(header->sectionSize(0) > name + List()->iconSize().width() + 16);
}
