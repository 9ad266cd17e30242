#pragma once

#include "app/MainWindow.h"

#include <QMainWindow>

class CAlarmApp;

// The main window: the alarm list and the commands on it.
class CMainFrame : public QMainWindow, public MainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(CAlarmApp& app);

    void Show() override;
    void BringToFront() override;
    void ReloadAlarms() override;
    void ShowSaveFailure() override;

private:
    CAlarmApp& app;
};
