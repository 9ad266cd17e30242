// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CCaptionDlg.h"
#include "platform/FileIcons.h"
#include "ui_CFileOpenDlg.h"

class DateFormatter;
struct FolderEntry;
class QAction;
class QToolBar;
class QTreeWidgetItem;

// The program's own file browser: the folder tree under the device's name above the files of the
// selected folder that match a pattern, with a draggable splitter between them and a toolbar for
// OK, Cancel and the three views. Fill filePattern before exec(); after it returned ResultOk,
// folderPath followed by fileName is the chosen file's full path.
class CFileOpenDlg : public CCaptionDlg {
    Q_OBJECT

public:
    enum ViewMode { Split = 0, FoldersOnly = 1, FilesOnly = 2 };
    enum Result { ResultOk = 1, ResultCancel = 2 };
    enum Command {
        CommandSplit = 32774,
        CommandFoldersOnly = 32776,
        CommandFilesOnly = 59410,
        CommandOk = 32779,
        CommandCancel = 32780,
    };

    explicit CFileOpenDlg(QWidget* parent = nullptr);
    // rootFolder: the folder shown as the device, ending with "/"; the whole file system is "/".
    CFileOpenDlg(QWidget* parent, const QString& rootFolder, const QString& deviceName);
    ~CFileOpenDlg() override;

    // Input: the wildcard pattern that listed files match.
    QString filePattern = QStringLiteral("*");
    // Output: the selected folder, beginning and ending with "/".
    QString folderPath;
    // Output: the name of the file last clicked in the list.
    QString fileName;

    static QString SizeText(quint64 size);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void PaintContent(QPainter& painter) override;

public slots:
    void reject() override;

private:
    void BuildToolbar();
    void Initialise();
    void FillFolders(const QString& path, QTreeWidgetItem* parent);
    void FillFiles(const QString& path, const QString& pattern);
    QTreeWidgetItem* FileItem(const FolderEntry& entry, DateFormatter& formatter) const;
    QString FolderPathOf(const QTreeWidgetItem* item) const;
    void UpdateToolbar();
    QAction* Button(int command) const;

    void OnCommand(int command);
    void OnFolderSelected(QTreeWidgetItem* item);
    void OnFolderExpanded(QTreeWidgetItem* item);
    void OnFileClicked();
    void OnFileDoubleClicked();
    void OnSplit();
    void OnFoldersOnly();
    void OnFilesOnly();
    void SetViewMode(ViewMode mode);
    void OnOk();
    void OnCancel();

    QRect ClientRect() const;
    void LayOutPanes();
    void PlaceControls();

    Ui::CFileOpenDlg ui;
    QString rootFolder;
    QString deviceName;
    QString datePicture;
    FileIcons fileIcons;
    QIcon folderIcon; // closed, and open while selected
    QToolBar* toolbar = nullptr;
    QRect treePane;
    QRect listPane;
    ViewMode viewMode = Split;
    bool initialised = false;
    bool fileChosen = false;
    bool dragging = false;
    int dragOffset = 0;
    int splitterPosition = 152; // pixels: y of the splitter band's top line
};
