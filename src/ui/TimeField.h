// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TimeTyping.h"

#include <QTimeEdit>

// The editor's time of day, "HH:mm:ss", that takes what is typed (see TimeTyping): digits with or
// without ":" or "." between them, Tab and Shift+Tab from section to section, Backspace and Delete
// on the digit beside the caret, a paste as if typed. Entering it by keyboard selects the hours;
// a click selects the section clicked. The arrows and the wheel step the selected section.
class TimeField : public QTimeEdit {
    Q_OBJECT

public:
    explicit TimeField(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Type(const QKeyEvent& key);
    void TypeText(const QString& text);
    bool Step(bool next);
    void Show();
    TimeTyping::Section SectionAt(QPoint point) const;

    TimeTyping typing;
    bool showing = false; // the time changes by the keys, not from outside
};
