// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DateTime.h"

struct Alarm;

#include <QIcon>
#include <QTimer>
#include <QTreeWidget>

class CAlarmApp;

// The alarm list: one row per alarm in table order, so a row index is a table index. A press on
// a row's check box switches the alarm on or off at once; a press elsewhere selects the row;
// holding the press, or the right button, opens the context menu; Space switches the selected
// alarm. It handles New, Edit and Delete before the frame sees them. Each command is one intent of
// the alarm book, after whose change the window fills the list again.
class CAlarmListCtrl : public QTreeWidget {
    Q_OBJECT

public:
    CAlarmListCtrl(CAlarmApp& app, QWidget* parent);

    void FillList();
    bool EditAlarm(int index); // true when the user confirmed and the alarm was changed
    void ShowContextMenu(const QPoint& point, bool onItem);
    bool OnCommand(int command); // false: not the list's

    int contextMenuId;

signals:
    // A command chosen from the context menu; the frame routes it.
    void CommandChosen(int command);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Tap(const QPoint& point);
    void OnHold();
    void ToggleAlarm(int row);
    void NewAlarm();
    void EditSelected();
    void TellDeleted(const QString& name);
    void DeleteSelected();
    int SelectedRow() const;
    int RowAt(const QPoint& point) const;
    bool OnCheckBox(const QPoint& point) const;
    // `now`: as of which an alarm will not ring
    void SetRow(QTreeWidgetItem* item, const Alarm& alarm, const DateTime& now);

    CAlarmApp& app;
    const QIcon warning; // marks an alarm that will not ring
    QTimer holdTimer;
    QPoint holdPoint;
};
