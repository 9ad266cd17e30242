// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/MainWindow.h"

#include <QMainWindow>

class CAlarmApp;
class CAlarmListCtrl;

// The main window: the alarm list over the whole client area, the "Опции" menu and the bar.
// A command goes to the list first, then to the frame, then to the application object.
class CMainFrame : public QMainWindow, public MainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(CAlarmApp& app);

    void Show() override;
    void BringToFront() override;
    void ComeForward() override;
    void ShowProblems();

    void OnCommand(int command);
    CAlarmListCtrl* List() const { return list; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void BuildMenu();
    void BuildBar();
    bool OnFrameCommand(int command);
    void EditSettings();
    QAction* CommandAction(int command, const QString& text);

    CAlarmApp& app;
    CAlarmListCtrl* list;
    QStringList shownProblems; // told already; a cause that goes and comes back is told again
};
