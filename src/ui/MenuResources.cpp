// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuResources.h"

#include "app/Commands.h"

#include <QCoreApplication>

namespace {
// Builds the program's menus and button bar as lists of command numbers, translating the texts
// anew on each call. QT_TRANSLATE_NOOP only marks a string for extraction; the lookup happens in
// Text, so the context named there and in the marks must stay the same or a translation is not
// found.
QString Text(const char* source) {
    return QCoreApplication::translate("MenuResources", source);
}
} // namespace

QString MenuResources::MainMenuTitle() {
    return Text(QT_TRANSLATE_NOOP("MenuResources", "&Опции"));
}

QList<MenuResources::Item> MenuResources::Menu(int menuId) {
    const QString DeleteText = Text(QT_TRANSLATE_NOOP("MenuResources", "Удалить"));
    const QString EditText = Text(QT_TRANSLATE_NOOP("MenuResources", "Правка..."));
    const QString NewText = Text(QT_TRANSLATE_NOOP("MenuResources", "Новое..."));
    // Shares its command 0 with the gap in Bar.
    const Item separator{0, {}, {}};
    // A desktop's menu bar is at the top: the item most used comes first, next to the bar.
    if (menuId == MainMenuId)
        return {
            {CommandNew,
             NewText,
             {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)}},
            {CommandEdit, EditText, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
            {CommandDelete, DeleteText, {QKeySequence(Qt::Key_Delete)}},
            separator,
            {CommandSettings, Text(QT_TRANSLATE_NOOP("MenuResources", "Настройки...")), {}},
            separator,
            {CommandAbout, Text(QT_TRANSLATE_NOOP("MenuResources", "O Tindrel...")), {}},
            separator,
            {CommandExit,
             Text(QT_TRANSLATE_NOOP("MenuResources", "Выход")),
             {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        };
    // No shortcuts here: a key given to two active actions can become ambiguous in Qt, which then
    // triggers neither.
    if (menuId == ContextMenuId)
        return {{CommandDelete, DeleteText, {}},
                {CommandEdit, EditText, {}},
                {CommandNew, NewText, {}}};
    return {};
}

// An unknown number gives an empty list. BarId and MainMenuId are both 128, so the number alone
// does not tell a bar from a menu.
QList<int> MenuResources::Bar(int barId) {
    if (barId == BarId)
        return {CommandNew, CommandEdit, CommandDelete, 0, CommandAbout};
    return {};
}
