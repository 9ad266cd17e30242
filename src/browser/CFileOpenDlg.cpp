// SPDX-License-Identifier: GPL-3.0-or-later
#include "CFileOpenDlg.h"

#include "DateFormatter.h"
#include "NameOrder.h"
#include "WaitCursor.h"
#include "platform/DeviceName.h"
#include "platform/FolderListing.h"
#include "platform/SystemLocale.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <iterator>

namespace {
constexpr int SplitterGap = 7;        // pixels from the tree's bottom to the list's top
constexpr int DatePictureLength = 63; // characters
constexpr int TemplateWidth = 160;    // dialog units
constexpr int TemplateHeight = 166;

enum ItemRole { KindRole = Qt::UserRole, FilledRole, DeviceRole, InodeRole };
enum ItemKind { RootItem = 0, FolderItem = 1 };

struct ToolbarButton {
    int command; // 0: a separator
    const char* icon;
    const char* tip;
};

const ToolbarButton ToolbarButtons[] = {
    {CFileOpenDlg::CommandOk, ":/browser/ok.png", QT_TRANSLATE_NOOP("CFileOpenDlg", "OK")},
    {CFileOpenDlg::CommandCancel, ":/browser/cancel.png",
     QT_TRANSLATE_NOOP("CFileOpenDlg", "Отмена")},
    {0, nullptr, nullptr},
    {CFileOpenDlg::CommandSplit, ":/browser/view-split.png",
     QT_TRANSLATE_NOOP("CFileOpenDlg", "Папки и файлы")},
    {CFileOpenDlg::CommandFoldersOnly, ":/browser/view-folders.png",
     QT_TRANSLATE_NOOP("CFileOpenDlg", "Только папки")},
    {CFileOpenDlg::CommandFilesOnly, ":/browser/view-files.png",
     QT_TRANSLATE_NOOP("CFileOpenDlg", "Только файлы")},
};

struct ListColumn {
    int width; // pixels
    Qt::Alignment alignment;
};

const ListColumn ListColumns[] = {
    {80, Qt::AlignLeft | Qt::AlignVCenter},
    {60, Qt::AlignRight | Qt::AlignVCenter},
    {60, Qt::AlignLeft | Qt::AlignVCenter},
};

// An icon that shows its second picture while its item is selected.
QIcon TwoStateIcon(const QString& normal, const QString& selected) {
    QIcon icon(normal);
    icon.addFile(selected, QSize(), QIcon::Selected);
    return icon;
}

// Desktop convention: names beginning with a dot are hidden.
bool IsHidden(const QString& name) {
    return name.startsWith(QLatin1Char('.'));
}

void SetIdentity(QTreeWidgetItem* item, const FolderEntry& entry) {
    item->setData(0, DeviceRole, entry.device);
    item->setData(0, InodeRole, entry.inode);
}

// A folder that stands already on the path from the root is reached again through a link (or a
// bind mount); descending into it would never end.
bool IsOnPath(const QTreeWidgetItem* item, const FolderEntry& entry) {
    for (; item; item = item->parent()) {
        if (item->data(0, DeviceRole).toULongLong() == entry.device &&
            item->data(0, InodeRole).toULongLong() == entry.inode)
            return true;
    }
    return false;
}

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

// The icons live in this static library; naming them here keeps the linker from dropping them.
static void InitResources() {
    Q_INIT_RESOURCE(browser);
}

CFileOpenDlg::CFileOpenDlg(QWidget* parent)
    : CFileOpenDlg(parent, QStringLiteral("/"), DeviceName::Read()) {}

CFileOpenDlg::CFileOpenDlg(QWidget* parent, const QString& rootFolder, const QString& deviceName)
    : CCaptionDlg(parent), rootFolder(WithTrailingSlash(rootFolder)), deviceName(deviceName),
      datePicture(SystemLocale::Get().dateFormat(QLocale::ShortFormat).left(DatePictureLength)),
      fileIcons(style()->standardIcon(QStyle::SP_FileIcon)) {
    InitResources();
    folderIcon = TwoStateIcon(QStringLiteral(":/browser/folder-closed.png"),
                              QStringLiteral(":/browser/folder-open.png"));
    ui.setupUi(this);
    caption = windowTitle();
    BuildToolbar();
    for (int column = 0; column < int(std::size(ListColumns)); ++column)
        ui.fileList->header()->resizeSection(column, ListColumns[column].width);
    // The name takes whatever width the size and the date leave.
    ui.fileList->header()->setStretchLastSection(false);
    ui.fileList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Deep folders scroll the tree sideways rather than cut their names short.
    ui.folderTree->header()->setStretchLastSection(false);
    ui.folderTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(ui.folderTree, &QTreeWidget::currentItemChanged, this, &CFileOpenDlg::OnFolderSelected);
    connect(ui.folderTree, &QTreeWidget::itemExpanded, this, &CFileOpenDlg::OnFolderExpanded);
    connect(ui.fileList, &CFileListCtrl::Clicked, this, &CFileOpenDlg::OnFileClicked);
    connect(ui.fileList, &QTreeWidget::itemDoubleClicked, this, &CFileOpenDlg::OnFileDoubleClicked);
    connect(ui.fileList, &CFileListCtrl::Confirmed, this, &CFileOpenDlg::OnFileDoubleClicked);
    const QFontMetrics metrics(font());
    resize(TemplateWidth * metrics.averageCharWidth() / 4,
           TemplateHeight * metrics.height() / 8 + toolbar->sizeHint().height());
}

CFileOpenDlg::~CFileOpenDlg() = default;

// Sizes up to 1024 bytes in bytes, up to 1024 K in K, above that in M; both limits exclusive.
QString CFileOpenDlg::SizeText(quint64 size) {
    if (size <= 1024)
        return QString::number(size);
    if (size <= 1048576)
        return QString::number(size >> 10) + QLatin1Char('K');
    return QString::number(size >> 20) + QLatin1Char('M');
}

void CFileOpenDlg::BuildToolbar() {
    toolbar = new QToolBar(this);
    toolbar->setIconSize(QSize(16, 15));
    for (const ToolbarButton& button : ToolbarButtons) {
        if (button.command == 0) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = toolbar->addAction(QIcon(QLatin1String(button.icon)), tr(button.tip));
        action->setData(button.command);
        action->setCheckable(button.command != CommandOk && button.command != CommandCancel);
        const int command = button.command;
        connect(action, &QAction::triggered, this, [this, command] { OnCommand(command); });
        // A toolbar's buttons take no focus of their own; these are the only way to OK and to the
        // views, so Tab reaches them after the tree and the list.
        toolbar->widgetForAction(action)->setFocusPolicy(Qt::TabFocus);
    }
}

// The message map of the toolbar's commands.
void CFileOpenDlg::OnCommand(int command) {
    struct Handler {
        int command;
        void (CFileOpenDlg::*handle)();
    };
    static const Handler Handlers[] = {
        {CommandSplit, &CFileOpenDlg::OnSplit},
        {CommandFoldersOnly, &CFileOpenDlg::OnFoldersOnly},
        {CommandFilesOnly, &CFileOpenDlg::OnFilesOnly},
        {CommandOk, &CFileOpenDlg::OnOk},
        {CommandCancel, &CFileOpenDlg::OnCancel},
    };
    for (const Handler& handler : Handlers) {
        if (handler.command == command)
            (this->*handler.handle)();
    }
}

QAction* CFileOpenDlg::Button(int command) const {
    const QList<QAction*> actions = toolbar->actions();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [command](QAction* a) { return a->data().toInt() == command; });
    return found == actions.end() ? nullptr : *found;
}

void CFileOpenDlg::showEvent(QShowEvent* event) {
    CCaptionDlg::showEvent(event);
    if (!initialised)
        Initialise();
}

// Runs when the dialog is first shown, so that a file pattern set after construction applies.
// The tree is read lazily: the root's folders and one level below them now, every further level
// when its parent is first expanded.
void CFileOpenDlg::Initialise() {
    WaitCursor wait;
    initialised = true;
    LayOutPanes();
    PlaceControls();
    auto* root = new QTreeWidgetItem(ui.folderTree, {deviceName});
    root->setIcon(0, TwoStateIcon(QStringLiteral(":/browser/device.png"),
                                  QStringLiteral(":/browser/device-lit.png")));
    root->setData(0, KindRole, RootItem);
    if (const auto entry = FolderListing::Lookup(rootFolder))
        SetIdentity(root, *entry);
    FillFolders(rootFolder, root);
    ui.folderTree->expandItem(root);
    // The tree does not select its first item by itself; selecting the root lists its files.
    ui.folderTree->setCurrentItem(root);
    UpdateToolbar();
    ui.folderTree->setFocus();
}

// Adds the folders of one level under parent, in a file manager's order. A folder reached again
// on its own path stays a leaf.
void CFileOpenDlg::FillFolders(const QString& path, QTreeWidgetItem* parent) {
    parent->setData(0, FilledRole, true);
    QList<FolderEntry> folders = FolderListing::Subfolders(path);
    NameOrder::Sort(folders);
    for (const FolderEntry& entry : folders) {
        if (IsHidden(entry.name))
            continue;
        auto* item = new QTreeWidgetItem(parent, {entry.name});
        item->setIcon(0, folderIcon);
        item->setData(0, KindRole, FolderItem);
        item->setData(0, FilledRole, IsOnPath(parent, entry));
        SetIdentity(item, entry);
    }
}

// Keeps the tree one level ahead of what is visible, so that every shown folder has the right
// expander.
void CFileOpenDlg::OnFolderExpanded(QTreeWidgetItem* item) {
    WaitCursor wait;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (!child->data(0, FilledRole).toBool())
            FillFolders(FolderPathOf(child), child);
    }
}

QString CFileOpenDlg::FolderPathOf(const QTreeWidgetItem* item) const {
    if (!item)
        return {};
    QString path;
    for (; item && item->data(0, KindRole).toInt() == FolderItem; item = item->parent())
        path.prepend(item->text(0) + QLatin1Char('/'));
    return rootFolder + path;
}

void CFileOpenDlg::FillFiles(const QString& path, const QString& pattern) {
    WaitCursor wait;
    ui.fileList->clear();
    QList<FolderEntry> entries = FolderListing::Files(path, pattern);
    NameOrder::Sort(entries);
    ui.fileList->setUpdatesEnabled(false);
    DateFormatter formatter;
    QList<QTreeWidgetItem*> items;
    for (const FolderEntry& entry : entries) {
        if (!IsHidden(entry.name))
            items.append(FileItem(entry, formatter));
    }
    ui.fileList->addTopLevelItems(items);
    ui.fileList->setUpdatesEnabled(true);
}

QTreeWidgetItem* CFileOpenDlg::FileItem(const FolderEntry& entry, DateFormatter& formatter) const {
    formatter.SetValue(DateTime::FromQDateTime(entry.lastAccess));
    formatter.Format(datePicture);
    auto* item =
        new QTreeWidgetItem({entry.name, SizeText(entry.size), formatter.GetText().toString()});
    item->setIcon(0, fileIcons.ForName(entry.name));
    for (int column = 0; column < int(std::size(ListColumns)); ++column)
        item->setTextAlignment(column, ListColumns[column].alignment);
    return item;
}

void CFileOpenDlg::UpdateToolbar() {
    Button(CommandSplit)->setChecked(viewMode == Split);
    Button(CommandFoldersOnly)->setChecked(viewMode == FoldersOnly);
    Button(CommandFilesOnly)->setChecked(viewMode == FilesOnly);
    Button(CommandOk)->setEnabled(fileChosen);
}

// A file chosen in one folder does not belong to another: a new folder drops the choice, so OK
// can never return a path that was not listed.
void CFileOpenDlg::OnFolderSelected(QTreeWidgetItem* item) {
    if (!item)
        return;
    folderPath = FolderPathOf(item);
    fileName.clear();
    fileChosen = false;
    UpdateToolbar();
    if (viewMode != FoldersOnly)
        FillFiles(folderPath, filePattern);
}

// Only a click (or Space, its key) chooses a file; moving the selection with the arrows does not.
void CFileOpenDlg::OnFileClicked() {
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < ui.fileList->topLevelItemCount() && !first; ++i) {
        if (ui.fileList->topLevelItem(i)->isSelected())
            first = ui.fileList->topLevelItem(i);
    }
    if (first)
        fileName = first->text(0);
    fileChosen = first != nullptr;
    UpdateToolbar();
}

void CFileOpenDlg::OnFileDoubleClicked() {
    if (fileChosen)
        OnOk();
}

void CFileOpenDlg::OnSplit() {
    SetViewMode(Split);
}

void CFileOpenDlg::OnFoldersOnly() {
    SetViewMode(FoldersOnly);
}

void CFileOpenDlg::OnFilesOnly() {
    SetViewMode(FilesOnly);
}

// The list is not refilled while it is hidden, so showing it again catches up on the folder.
void CFileOpenDlg::SetViewMode(ViewMode mode) {
    ui.folderTree->setVisible(mode != FilesOnly);
    ui.fileList->setVisible(mode != FoldersOnly);
    if (viewMode == FoldersOnly && mode != FoldersOnly)
        FillFiles(folderPath, filePattern);
    viewMode = mode;
    PlaceControls();
    UpdateToolbar();
    update();
}

void CFileOpenDlg::OnOk() {
    done(ResultOk);
}

void CFileOpenDlg::OnCancel() {
    done(ResultCancel);
}

// Escape and the window's close button cancel as the toolbar's Cancel does.
void CFileOpenDlg::reject() {
    OnCancel();
}

// The client area ends above the toolbar, which stands at the bottom as a command bar does.
QRect CFileOpenDlg::ClientRect() const {
    return QRect(0, 0, width(), height() - toolbar->sizeHint().height());
}

// Keeps the splitter between the caption band and the client bottom, so that neither pane
// gets a negative height.
void CFileOpenDlg::LayOutPanes() {
    const QRect client = ClientRect();
    const int top = CaptionFont().CaptionHeight() + 1;
    splitterPosition = std::max(top, std::min(splitterPosition, client.bottom() + 1 - SplitterGap));
    treePane = QRect(0, top, client.width(), splitterPosition - top);
    listPane = QRect(0, splitterPosition + SplitterGap, client.width(),
                     std::max(0, client.bottom() + 1 - splitterPosition - SplitterGap));
}

void CFileOpenDlg::PlaceControls() {
    const QRect whole(treePane.topLeft(), listPane.bottomRight());
    ui.folderTree->setGeometry(viewMode == Split ? treePane : whole);
    ui.fileList->setGeometry(viewMode == Split ? listPane : whole);
}

void CFileOpenDlg::resizeEvent(QResizeEvent* event) {
    CCaptionDlg::resizeEvent(event);
    const int toolbarHeight = toolbar->sizeHint().height();
    toolbar->setGeometry(0, height() - toolbarHeight, width(), toolbarHeight);
    if (initialised) {
        LayOutPanes();
        PlaceControls();
    }
}

// The splitter: a press anywhere on the dialog's own surface grabs it, and it moves by as much
// as the pointer does.
void CFileOpenDlg::mousePressEvent(QMouseEvent* event) {
    if (viewMode != Split || event->button() != Qt::LeftButton)
        return CCaptionDlg::mousePressEvent(event);
    dragging = true;
    dragOffset = event->position().toPoint().y() - splitterPosition;
}

void CFileOpenDlg::mouseMoveEvent(QMouseEvent* event) {
    if (viewMode != Split || !dragging)
        return CCaptionDlg::mouseMoveEvent(event);
    splitterPosition = event->position().toPoint().y() - dragOffset;
    LayOutPanes();
    PlaceControls();
    repaint();
}

void CFileOpenDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (viewMode != Split)
        return CCaptionDlg::mouseReleaseEvent(event);
    dragging = false;
    repaint();
}

// The splitter band: a line at its first and at its last row, the dialog's surface between.
void CFileOpenDlg::PaintContent(QPainter& painter) {
    if (viewMode != Split)
        return;
    const int right = ClientRect().width() - 1;
    painter.drawLine(0, splitterPosition, right, splitterPosition);
    painter.drawLine(0, splitterPosition + SplitterGap - 1, right,
                     splitterPosition + SplitterGap - 1);
}
