// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTime>

// What the keys typed into a time field of hours, minutes and seconds make of it, section by
// section. Every key leaves a whole time (what shows is what is saved); nothing waits for the
// field to lose the focus.
//
// A section that is entered is selected: its first digit replaces it. It is full with two digits,
// or with one that no second digit could follow (hours 3-9, minutes and seconds 6-9), and the
// next section is entered by itself; the Tab or separator typed after that is taken as that step.
// A second digit that would pass the limit starts the section over. Typing in the hours or the
// minutes makes the seconds 00, unless the seconds were typed since the field was entered.
class TimeTyping {
public:
    enum Section { Hours, Minutes, Seconds };
    enum class Step { Stayed, Moved, Leaves };

    explicit TimeTyping(QTime time = QTime(0, 0));

    // The field is entered: nothing is typed yet.
    void Begin(Section section);
    // The section is chosen (a click, an arrow key): selected, nothing typed in it.
    void Enter(Section section);
    // The time changed from outside the keys (shown, stepped); the section stays, selected.
    void Adopt(QTime time);

    void Digit(int digit);
    // ":" or ".": on from a section that has digits typed in it, else nothing.
    void Separator();
    Step Next();
    Step Previous();
    // The digit before the caret: the selection, else the last one typed, else the previous
    // section's last digit.
    void Backspace();
    // The digit after the caret: the selection, else the next section's first digit.
    void Delete();

    QTime Time() const;
    Section Current() const { return current; }
    // The current section is selected, and the caret is at its start; else it is at its end.
    bool Selected() const { return selected; }

private:
    void Typed(Section section);

    int values[3] = {0, 0, 0};
    Section current = Hours;
    QString typed;                // the digits typed in the current section since it was entered
    bool selected = true;         // the next digit replaces the section
    bool movedOnByItself = false; // entered by a full section; the next Tab is that step
    bool secondsTyped = false;    // since the field was entered
};
