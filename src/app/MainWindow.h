#pragma once

// What the application object asks of its main window; the window itself lives in the UI layer.
class MainWindow {
public:
    virtual ~MainWindow() = default;

    virtual void Show() = 0;
    virtual void BringToFront() = 0;
    virtual void ReloadAlarms() = 0;    // another process changed the alarm file
    virtual void ShowSaveFailure() = 0; // a change could not be written to disk
};
