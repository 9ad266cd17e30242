// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QToolButton>

class QCalendarWidget;

// A drop-down button that opens a month calendar at today's date; picking a day (a click, or
// Enter on the selected day) closes the calendar and reports the day.
class CalendarButton : public QToolButton {
    Q_OBJECT

public:
    explicit CalendarButton(QWidget* parent = nullptr);

signals:
    void DatePicked(QDate date);

private:
    void OpenCalendar();
    void Pick(QDate date);

    QCalendarWidget* calendar;
};
