// SPDX-License-Identifier: GPL-3.0-or-later
#include "CMainFrame.h"

#include "AppIcon.h"
#include "CAlarmListCtrl.h"
#include "CSettingsDlg.h"
#include "DialogResult.h"
#include "MenuBarKeys.h"
#include "MenuResources.h"
#include "WindowPlace.h"
#include "app/CAlarmApp.h"
#include "app/Commands.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QToolBar>

namespace {
// Builds the main window around the alarm list and routes commands. Menu entries, bar buttons and
// the list's CommandChosen signal all end in OnCommand with a number, so one path serves them all.
// The menu and the bar are built from MenuResources tables in which 0 stands for a separator. The
// alarm book's Changed signal leads to ShowProblems, which refills the list and reports new
// problems. Settings are edited on a copy that goes back to the application only after OK.
QIcon BarIcon(int command, const QStyle& style) {
    switch (command) {
    case CommandNew:
        return QIcon::fromTheme(QStringLiteral("document-new"),
                                style.standardIcon(QStyle::SP_FileIcon));
    case CommandEdit:
        return QIcon::fromTheme(QStringLiteral("document-edit"),
                                style.standardIcon(QStyle::SP_FileDialogDetailedView));
    case CommandDelete:
        return QIcon::fromTheme(QStringLiteral("edit-delete"),
                                style.standardIcon(QStyle::SP_TrashIcon));
    default:
        return QIcon::fromTheme(QStringLiteral("help-about"),
                                style.standardIcon(QStyle::SP_MessageBoxInformation));
    }
}

// Searches the main menu's items for the command, so a bar button bears the same text as its menu
// entry. A command the menu lacks gives an empty string.
QString CommandText(int command) {
    for (const MenuResources::Item& item : MenuResources::Menu(MenuResources::MainMenuId)) {
        if (item.command == command)
            return item.text;
    }
    return {};
}
} // namespace

CMainFrame::CMainFrame(CAlarmApp& app) : app(app), list(new CAlarmListCtrl(app, this)) {
    setObjectName(QStringLiteral("CMainFrame"));
    setCentralWidget(list);
    connect(list, &CAlarmListCtrl::CommandChosen, this, &CMainFrame::OnCommand);
    // Only later changes are heard: problems already in the book at this point are not reported by
    // the constructor.
    connect(&app.Book(), &AlarmBook::Changed, this, &CMainFrame::ShowProblems);
    BuildMenu();
    BuildBar();
    setWindowTitle(app.title);
    setWindowIcon(AppIcon::Get());
    resize(280, 360);
    WindowPlace::Keep(this);
}

// Each call makes a new action owned by the frame, so a command on both menu and bar has two. Only
// the menu's gets shortcuts; the same keys on both would be ambiguous to Qt and trigger neither.
QAction* CMainFrame::CommandAction(int command, const QString& text) {
    auto* action = new QAction(text, this);
    action->setData(command);
    connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
    return action;
}

void CMainFrame::BuildMenu() {
    QMenu* options = menuBar()->addMenu(MenuResources::MainMenuTitle());
    MenuBarKeys::Attach(menuBar());
    for (const MenuResources::Item& item : MenuResources::Menu(MenuResources::MainMenuId)) {
        if (item.command == 0) {
            options->addSeparator();
            continue;
        }
        QAction* action = CommandAction(item.command, item.text);
        action->setShortcuts(item.shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // the shortcuts work with the menu closed
        options->addAction(action);
    }
}

void CMainFrame::BuildBar() {
    QToolBar* bar = addToolBar(tr("Панель инструментов")); // what a screen reader calls it
    bar->setObjectName(QStringLiteral("bar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    for (int command : MenuResources::Bar(MenuResources::BarId)) {
        if (command == 0) {
            bar->addSeparator();
            continue;
        }
        QAction* action = CommandAction(command, CommandText(command));
        action->setIcon(BarIcon(command, *style()));
        bar->addAction(action);
    }
}

void CMainFrame::OnCommand(int command) {
    // The first handler to return true ends the search, so the application gets only what both
    // refused.
    if (list->OnCommand(command) || OnFrameCommand(command))
        return;
    app.OnCommand(command);
}

bool CMainFrame::OnFrameCommand(int command) {
    if (command == CommandSettings) {
        EditSettings();
        return true;
    }
    if (command == CommandExit) {
        // Queued, so that the window closes from the event loop, after the action or list signal
        // that led here has returned.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return true;
    }
    return false;
}

void CMainFrame::EditSettings() {
    CSettingsDlg dialog;
    // Starting from the current settings keeps the values of any fields the dialog does not show.
    Settings settings = app.CurrentSettings();
    dialog.confirmDelete = settings.confirmDelete;
    dialog.countSec = settings.countSec;
    dialog.countSecUp = settings.countSecUp;
    dialog.procFrom = settings.procFrom;
    dialog.procTo = settings.procTo;
    if (dialog.exec() != OkResult)
        return;
    settings.confirmDelete = dialog.confirmDelete;
    // The dialog's fields are 32-bit and these casts keep only the low bits: 65536 seconds would
    // become 0, so the dialog has to hold the ranges.
    settings.countSec = quint16(dialog.countSec);
    settings.countSecUp = quint16(dialog.countSecUp);
    settings.procFrom = quint8(dialog.procFrom);
    settings.procTo = quint8(dialog.procTo);
    app.ChangeSettings(settings);
}

void CMainFrame::focusInEvent(QFocusEvent*) {
    // The frame has no use for keys itself; passing the focus on lets them work in the list.
    list->setFocus();
}

void CMainFrame::Show() {
    show();
}

void CMainFrame::BringToFront() {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // Has an effect only if the window did not become active, as when the window manager refuses
    // the activation.
    QApplication::alert(this);
}

// The user may be typing in another window as the alarm rings: with the keyboard, a Space meant
// for it would switch an alarm in the list and a Delete delete one. A minimized window stays so,
// since showing it again lets the window manager hand it the focus.
void CMainFrame::ComeForward() {
    if (!isMinimized())
        raise();
    QApplication::alert(this);
}

// After every change of the alarms: the list marks each alarm that will not ring; a box tells each
// new cause once.
void CMainFrame::ShowProblems() {
    list->FillList();
    const QStringList problems = app.Book().ProblemMessages();
    QStringList news;
    for (const QString& problem : problems)
        if (!shownProblems.contains(problem))
            news << problem;
    // Replaced even when nothing is new, so that vanished causes are forgotten. With A and B told
    // and B and C present now, the box names C alone, and A would be told again on its return.
    shownProblems = problems;
    if (news.isEmpty())
        return;
    auto* box =
        new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("CMainFrame", "Ошибка"),
                        news.join(QStringLiteral("\n\n")), QMessageBox::Ok, this);
    // open() returns at once, so the box must outlive this call and frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("problems"));
    box->open();
}
