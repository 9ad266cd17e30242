// SPDX-License-Identifier: GPL-3.0-or-later
#include "MenuResources.h"

#include "app/Commands.h"

namespace {
const QString DeleteText = QStringLiteral("Удалить");
const QString EditText = QStringLiteral("Правка...");
const QString NewText = QStringLiteral("Новое...");
} // namespace

QList<MenuResources::Item> MenuResources::Menu(int menuId) {
    const Item separator{0, {}, {}};
    if (menuId == MainMenuId)
        return {
            {CommandExit, QStringLiteral("Выход"), {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
            separator,
            {CommandAbout, QStringLiteral("O Tindrel..."), {}},
            separator,
            {CommandSettings, QStringLiteral("Настройки..."), {}},
            separator,
            {CommandDelete, DeleteText, {QKeySequence(Qt::Key_Delete)}},
            {CommandEdit, EditText, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}},
            {CommandNew,
             NewText,
             {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)}},
        };
    if (menuId == ContextMenuId)
        return {{CommandDelete, DeleteText, {}},
                {CommandEdit, EditText, {}},
                {CommandNew, NewText, {}}};
    return {};
}

QList<int> MenuResources::Bar(int barId) {
    if (barId == BarId)
        return {CommandNew, CommandEdit, CommandDelete, 0, CommandAbout};
    return {};
}
