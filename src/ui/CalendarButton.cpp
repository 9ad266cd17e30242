// SPDX-License-Identifier: GPL-3.0-or-later
#include "CalendarButton.h"

#include <QCalendarWidget>
#include <QScreen>

// Drops a popup calendar from a tool button and passes on the chosen day as DatePicked. A click on
// the button runs OpenCalendar, which resets the calendar to today, places it and shows it; both
// of the calendar's own signals, clicked and activated, end in Pick.
CalendarButton::CalendarButton(QWidget* parent)
    : QToolButton(parent), calendar(new QCalendarWidget(this)) {
    setArrowType(Qt::DownArrow);
    // Popup makes the child a window of its own, so it is placed in global coordinates and closes
    // on a click outside.
    calendar->setWindowFlags(Qt::Popup);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setAccessibleName(tr("Календарь"));
    calendar->setAccessibleDescription(tr("Выберите день: его число и месяц войдут в напоминание"));
    connect(this, &QToolButton::clicked, this, &CalendarButton::OpenCalendar);
    connect(calendar, &QCalendarWidget::clicked, this, &CalendarButton::Pick);
    connect(calendar, &QCalendarWidget::activated, this, &CalendarButton::Pick);
}

void CalendarButton::OpenCalendar() {
    const QDate today = QDate::currentDate();
    calendar->setSelectedDate(today);
    calendar->setCurrentPage(today.year(), today.month());
    // Settles the size that the placement below reckons with.
    calendar->adjustSize();
    // Below the button, or above it when the screen ends first.
    QPoint at = mapToGlobal(QPoint(0, height()));
    const QRect screenArea = screen()->availableGeometry();
    if (at.y() + calendar->height() > screenArea.bottom())
        at.setY(mapToGlobal(QPoint(0, 0)).y() - calendar->height());
    at.setX(qBound(screenArea.left(), at.x(), screenArea.right() - calendar->width()));
    calendar->move(at);
    calendar->show();
    calendar->setFocus();
}

void CalendarButton::Pick(QDate date) {
    calendar->hide();
    emit DatePicked(date);
}
