// SPDX-License-Identifier: GPL-3.0-or-later
#include "CAlarmListCtrl.h"

#include "CAlarmDlg.h"
#include "DialogResult.h"
#include "MenuResources.h"
#include "app/CAlarmApp.h"
#include "app/Commands.h"
#include "model/Clock.h"
#include "model/FieldText.h"
#include "platform/Devices.h"
#include "platform/WaveVolume.h"
#include "storage/DecimalText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleHints>
#include <algorithm>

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

Alarm Taken(const CAlarmDlg& editor) {
    Alarm alarm;
    alarm.name = editor.name;
    alarm.text = editor.text;
    alarm.time = editor.time;
    alarm.file = editor.file;
    alarm.state = quint8(editor.state);
    alarm.day = quint8(ParseDecimal(editor.day));
    alarm.month = quint8(ParseDecimal(editor.month));
    return alarm;
}

// The buttons say yes and no in the interface's language, which Qt's own texts would not.
bool AskYesNo(QWidget* owner, const QString& question) {
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("CAlarmListCtrl", "Вопрос"),
                    question, QMessageBox::Yes | QMessageBox::No, owner);
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("CAlarmListCtrl", "Да"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("CAlarmListCtrl", "Нет"));
    return box.exec() == QMessageBox::Yes;
}

// "%02d.%02d  %02d:%02d:%02d" of day, month, hour, minute and second.
QString WhenText(const Alarm& alarm) {
    return FieldText()
        .Number(alarm.day)
        .Separator(QLatin1String("."))
        .Number(alarm.month)
        .Separator(QLatin1String("  "))
        .Number(unsigned(alarm.time.Hour()))
        .Separator(QLatin1String(":"))
        .Number(unsigned(alarm.time.Minute()))
        .Separator(QLatin1String(":"))
        .Number(unsigned(alarm.time.Second()))
        .Text();
}
} // namespace

CAlarmListCtrl::CAlarmListCtrl(CAlarmApp& app, QWidget* parent)
    : QTreeWidget(parent), contextMenuId(MenuResources::ContextMenuId), app(app),
      warning(style()->standardIcon(QStyle::SP_MessageBoxWarning)) {
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAccessibleName(tr("Напоминания"));
    setAccessibleDescription(tr("Список напоминаний; пробел включает и выключает выбранное"));
    setHeaderLabels({QStringLiteral("*"), QCoreApplication::translate("CAlarmListCtrl", "Имя"),
                     QCoreApplication::translate("CAlarmListCtrl", "Дата и Время")});
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0); // the style's minimum is wider than the box's column
    for (const auto& [column, width] :
         {std::pair{CheckColumn, 20}, {NameColumn, 90}, {WhenColumn, 116}})
        setColumnWidth(column, width);
    holdTimer.setSingleShot(true);
    holdTimer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    connect(&holdTimer, &QTimer::timeout, this, &CAlarmListCtrl::OnHold);
    FillList();
}

// The selected row stays selected; after a delete that is the next alarm, else the last. With none
// selected the first row is, so that the keys act on a list of one alarm from the start. Rows
// are rewritten in place, which costs only what changed; a row more or less rebuilds the list,
// whose rows are made whole before they join it: one insertion, and no signal for each cell.
void CAlarmListCtrl::FillList() {
    const int selected = SelectedRow();
    const AlarmTable& alarms = app.Book().Alarms();
    const int count = alarms.Count();
    const DateTime now = app.ClockOf().Now();
    if (topLevelItemCount() == count) {
        for (int i = 0; i < count; ++i)
            SetRow(topLevelItem(i), alarms[i], now);
    } else {
        clear();
        QList<QTreeWidgetItem*> rows;
        rows.reserve(count);
        for (int i = 0; i < count; ++i) {
            rows.append(new QTreeWidgetItem);
            // The box is ours to toggle, so the items are not checkable.
            rows.back()->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            SetRow(rows.back(), alarms[i], now);
        }
        addTopLevelItems(rows);
    }
    if (count > 0)
        setCurrentItem(topLevelItem(std::min(std::max(selected, 0), count - 1)));
}

void CAlarmListCtrl::SetRow(QTreeWidgetItem* item, const Alarm& alarm, const DateTime& now) {
    const QString when = WhenText(alarm);
    item->setCheckState(CheckColumn, alarm.state != Off ? Qt::Checked : Qt::Unchecked);
    item->setText(NameColumn, alarm.name);
    item->setText(WhenColumn, when);
    // A screen reader starts a row at its box: the row said whole, as a sighted user reads it.
    item->setData(
        CheckColumn, Qt::AccessibleTextRole,
        QStringLiteral("%1, %2, %3")
            .arg(alarm.name, alarm.state != Off ? tr("включено") : tr("выключено"), when));
    const QString problem = app.Book().AlarmProblem(alarm, now);
    if (item->toolTip(WhenColumn) == problem)
        return;
    item->setIcon(WhenColumn, problem.isEmpty() ? QIcon() : warning);
    item->setToolTip(WhenColumn, problem);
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

// The box the user saw decides: a ticked one goes off, whatever changed in the file meanwhile.
void CAlarmListCtrl::ToggleAlarm(int row) {
    app.Book().Switch(row, topLevelItem(row)->checkState(CheckColumn) != Qt::Checked);
}

void CAlarmListCtrl::keyPressEvent(QKeyEvent* event) {
    const int row = SelectedRow();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && row >= 0) {
        ToggleAlarm(row);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// A box that a press brought up (a failed save, say) takes the rest of the press.
void CAlarmListCtrl::OnHold() {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return;
    ShowContextMenu(holdPoint, RowAt(holdPoint) >= 0);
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
    // The default name in the interface's language; a name read from the file stays as it was.
    alarm.name = tr("NewAlarm");
    Fill(editor, alarm);
    if (editor.exec() == OkResult)
        app.Book().Add(Taken(editor));
}

void CAlarmListCtrl::EditSelected() {
    const int row = SelectedRow();
    if (row >= 0)
        EditAlarm(row);
}

bool CAlarmListCtrl::EditAlarm(int index) {
    const std::unique_ptr<WaveVolume> volume = app.DevicesOf().MakeVolume();
    CAlarmDlg editor(app.DevicesOf().Player(), *volume);
    // What the editor showed, through its own fields, so that only what the user changed differs.
    Fill(editor, app.Book().Alarms()[index]);
    const Alarm shown = Taken(editor);
    if (editor.exec() != OkResult)
        return false;
    const bool saved = app.Book().Replace(index, AlarmEdit::Between(shown, Taken(editor)));
    if (index < app.Book().Alarms().Count())
        return saved;
    TellDeleted(shown.name);
    return false;
}

// The file lost the alarm while its editor was open: the edit is not brought back as a new one.
void CAlarmListCtrl::TellDeleted(const QString& name) {
    auto* box = new QMessageBox(
        QMessageBox::Warning, QCoreApplication::translate("CAlarmListCtrl", "Ошибка"),
        QCoreApplication::translate("CAlarmListCtrl", "Напоминание «%1» удалено, пока его правили: "
                                                      "изменения не сохранены.")
            .arg(name),
        QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("deleted"));
    box->open();
}

void CAlarmListCtrl::DeleteSelected() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (app.CurrentSettings().confirmDelete != 0) {
        const QString question = tr("Вы уверены что хотите удалить напоминание\n\"%1\"?")
                                     .arg(app.Book().Alarms()[row].name);
        if (!AskYesNo(this, question))
            return;
    }
    app.Book().Delete(row);
}
