// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CAlarmApp.h"
#include "ui/CAlarmListCtrl.h"
#include "ui/CMainFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTreeWidgetItem>

// What the main window has told the user: the texts of the problem boxes it opened, and each
// row's mark (the tooltip of its date cell; empty where none).
struct ShownProblems {
    QStringList boxes;
    QStringList marks;

    static ShownProblems Of(const CAlarmApp& app) {
        ShownProblems shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->objectName() == QLatin1String("problems"))
                shown.boxes << box->text();
        }
        const CAlarmListCtrl* list = static_cast<CMainFrame*>(app.Window())->List();
        constexpr int WhenColumn = 2;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            shown.marks << list->topLevelItem(row)->toolTip(WhenColumn);
        return shown;
    }
};
