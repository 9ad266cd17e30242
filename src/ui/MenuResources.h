// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The program's menus and its bar, as tables of command numbers. Command 0 is a separator.
class MenuResources {
public:
    static constexpr int MainMenuId = 128;    // the "Опции" popup of the menu bar
    static constexpr int ContextMenuId = 132; // the list's context menu
    static constexpr int BarId = 128;         // the bar buttons

    struct Item {
        int command;
        QString text;
        QList<QKeySequence> shortcuts;
    };

    // "&" marks the mnemonic: Alt+О opens the menu, which shows as "Опции".
    static QString MainMenuTitle();
    // Empty for a number that names no menu.
    static QList<Item> Menu(int menuId);
    static QList<int> Bar(int barId);
};
