#include "CAlarmListCtrl.h"

#include "CAlarmDlg.h"
#include "DialogResult.h"
#include "MenuResources.h"
#include "app/CAlarmApp.h"
#include "app/Commands.h"
#include "platform/Devices.h"
#include "platform/WaveVolume.h"
#include "schedule/NotificationService.h"
#include "storage/DecimalText.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>

namespace {
enum Column { CheckColumn, NameColumn, WhenColumn };

void Fill(CAlarmDlg& editor, const Alarm& alarm) {
    editor.name = alarm.name;
    editor.text = alarm.text;
    editor.time = alarm.time;
    editor.file = alarm.file;
    editor.state = alarm.state;
    editor.day = QString::number(alarm.day);
    editor.month = QString::number(alarm.month);
}

void Take(const CAlarmDlg& editor, Alarm& alarm) {
    alarm.name = editor.name;
    alarm.text = editor.text;
    alarm.time = editor.time;
    alarm.file = editor.file;
    alarm.state = quint8(editor.state);
    alarm.day = quint8(ParseDecimal(editor.day));
    alarm.month = quint8(ParseDecimal(editor.month));
}

// The buttons say yes and no in the interface's language, which Qt's own texts would not.
bool AskYesNo(QWidget* owner, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Вопрос"), question,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    return box.exec() == QMessageBox::Yes;
}

QString WhenText(const Alarm& alarm) {
    return QString::asprintf("%02d.%02d  %02d:%02d:%02d", alarm.day, alarm.month, alarm.time.Hour(),
                             alarm.time.Minute(), alarm.time.Second());
}
} // namespace

CAlarmListCtrl::CAlarmListCtrl(CAlarmApp& app, QWidget* parent)
    : QTreeWidget(parent), contextMenuId(MenuResources::ContextMenuId), app(app) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHeaderLabels({QStringLiteral("*"), QStringLiteral("Имя"), QStringLiteral("Дата и Время")});
    header()->setStretchLastSection(false);
    for (const auto& [column, width] :
         {std::pair{CheckColumn, 20}, {NameColumn, 90}, {WhenColumn, 116}})
        setColumnWidth(column, width);
    holdTimer.setSingleShot(true);
    holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&holdTimer, &QTimer::timeout, this,
            [this] { ShowContextMenu(holdPoint, RowAt(holdPoint) >= 0); });
    FillList();
}

void CAlarmListCtrl::FillList() {
    clear();
    const int count = app.alarms.Count();
    for (int i = 0; i < count; ++i)
        SetRow(new QTreeWidgetItem(this), i);
}

void CAlarmListCtrl::SetRow(QTreeWidgetItem* item, int index) {
    const Alarm& alarm = app.alarms[index];
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // the box is ours to toggle
    item->setCheckState(CheckColumn, alarm.state != Off ? Qt::Checked : Qt::Unchecked);
    item->setText(NameColumn, alarm.name);
    item->setText(WhenColumn, WhenText(alarm));
}

int CAlarmListCtrl::RowAt(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

// The first column holds nothing but the box.
bool CAlarmListCtrl::OnCheckBox(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    return index.isValid() && index.column() == CheckColumn;
}

int CAlarmListCtrl::SelectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CAlarmListCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        if (RowAt(point) >= 0 && !OnCheckBox(point))
            setCurrentItem(topLevelItem(RowAt(point)));
        return; // the context menu event follows
    }
    if (event->button() != Qt::LeftButton)
        return;
    Tap(point);
    holdPoint = point;
    holdTimer.start();
}

void CAlarmListCtrl::Tap(const QPoint& point) {
    const int row = RowAt(point);
    if (row < 0)
        return;
    if (OnCheckBox(point))
        ToggleAlarm(row);
    else
        setCurrentItem(topLevelItem(row));
}

void CAlarmListCtrl::ToggleAlarm(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    Alarm& alarm = app.alarms[row];
    alarm.state = item->checkState(CheckColumn) == Qt::Checked ? Off : Once;
    item->setCheckState(CheckColumn, alarm.state == Once ? Qt::Checked : Qt::Unchecked);
    app.UpdateRegistration(alarm);
    app.SaveAlarms();
}

void CAlarmListCtrl::mouseMoveEvent(QMouseEvent* event) {
    if ((event->position().toPoint() - holdPoint).manhattanLength() >
        QApplication::startDragDistance())
        holdTimer.stop();
}

void CAlarmListCtrl::mouseReleaseEvent(QMouseEvent*) {
    holdTimer.stop();
}

void CAlarmListCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    holdTimer.stop();
    const int row = RowAt(event->position().toPoint());
    if (row >= 0)
        EditAlarm(row);
}

void CAlarmListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QPoint point = event->pos();
    if (event->reason() == QContextMenuEvent::Keyboard && currentItem())
        point = visualItemRect(currentItem()).center();
    ShowContextMenu(point, RowAt(point) >= 0);
}

void CAlarmListCtrl::ShowContextMenu(const QPoint& point, bool onItem) {
    const QList<MenuResources::Item> items = MenuResources::Menu(contextMenuId);
    if (items.isEmpty())
        return;
    QMenu menu(QStringLiteral("PopupMenu"), this);
    menu.setObjectName(QStringLiteral("contextMenu"));
    for (const MenuResources::Item& item : items) {
        if (!onItem && (item.command == CommandDelete || item.command == CommandEdit))
            continue;
        menu.addAction(item.text)->setData(item.command);
    }
    if (QAction* chosen = menu.exec(viewport()->mapToGlobal(point)))
        emit CommandChosen(chosen->data().toInt());
}

bool CAlarmListCtrl::OnCommand(int command) {
    switch (command) {
    case CommandNew:
        NewAlarm();
        return true;
    case CommandEdit:
        EditSelected();
        return true;
    case CommandDelete:
        DeleteSelected();
        return true;
    default:
        return false;
    }
}

void CAlarmListCtrl::NewAlarm() {
    const std::unique_ptr<WaveVolume> volume = app.DevicesOf().MakeVolume();
    CAlarmDlg editor(app.DevicesOf().Player(), *volume);
    Alarm alarm(app.ClockOf());
    Fill(editor, alarm);
    if (editor.exec() != OkResult)
        return;
    Take(editor, alarm);
    if (alarm.state != Off)
        app.ScheduleAlarm(alarm); // before it joins the table: a save in there leaves it out
    app.alarms.Append(alarm);
    FillList();
    app.SaveAlarms();
}

void CAlarmListCtrl::EditSelected() {
    const int row = SelectedRow();
    if (row >= 0)
        EditAlarm(row);
}

bool CAlarmListCtrl::EditAlarm(int index) {
    const std::unique_ptr<WaveVolume> volume = app.DevicesOf().MakeVolume();
    CAlarmDlg editor(app.DevicesOf().Player(), *volume);
    Fill(editor, app.alarms[index]);
    // A reload while the editor was open may have left fewer alarms than the row it was for.
    if (editor.exec() != OkResult || index >= app.alarms.Count())
        return false;
    Alarm& alarm = app.alarms[index];
    Take(editor, alarm);
    app.SaveAlarms();
    app.UpdateRegistration(alarm);
    FillList();
    app.SaveAlarms();
    return true;
}

void CAlarmListCtrl::DeleteSelected() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (app.settings.confirmDelete != 0) {
        const QString question = QStringLiteral("Вы уверены что хотите удалить напоминание\n\"") +
                                 app.alarms[row].name + QStringLiteral("\"?");
        if (!AskYesNo(this, question))
            return;
    }
    if (row >= app.alarms.Count()) // the file was reloaded under the question
        return;
    app.Notifications().CancelNotification(app.alarms[row].handle);
    app.alarms.Remove(row);
    FillList();
    app.SaveAlarms();
}
