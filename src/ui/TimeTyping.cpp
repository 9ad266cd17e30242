// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeTyping.h"

namespace {
// Turns keys into a time of day, one section at a time. The digits of the current section gather
// in typed and go into values at once, so Time can be read after any key. While selected is set,
// the next digit replaces the section. A full section moves on by itself, and movedOnByItself
// remembers this until the next key, so that a Tab typed out of habit is absorbed.
constexpr int Limits[3] = {23, 59, 59};

// Has no bound of its own: callers must rule out Seconds first, as those of Before must rule out
// Hours.
TimeTyping::Section After(TimeTyping::Section section) {
    return TimeTyping::Section(section + 1);
}

TimeTyping::Section Before(TimeTyping::Section section) {
    return TimeTyping::Section(section - 1);
}
} // namespace

TimeTyping::TimeTyping(QTime time) {
    Adopt(time);
}

// Starts a new entry: with secondsTyped cleared, typing hours or minutes zeroes the seconds again.
// Enter alone leaves that flag as it is.
void TimeTyping::Begin(Section section) {
    Enter(section);
    secondsTyped = false;
}

void TimeTyping::Enter(Section section) {
    current = section;
    typed.clear();
    selected = true;
    movedOnByItself = false;
}

// Keeps the current section but drops its half-typed digits.
void TimeTyping::Adopt(QTime time) {
    values[Hours] = time.hour();
    values[Minutes] = time.minute();
    values[Seconds] = time.second();
    Enter(current);
}

void TimeTyping::Digit(int digit) {
    // A full seconds section starts over: the caret stays at its end, as after the last digit.
    QString text = selected || typed.size() == 2 ? QString() : typed;
    text += QChar('0' + digit);
    // A second digit that would pass the limit starts the section over: 2 then 7 in the hours is
    // 27, above 23, so 7 remains.
    if (text.toInt() > Limits[current])
        text = QChar('0' + digit);
    typed = text;
    selected = false;
    movedOnByItself = false;
    values[current] = typed.toInt();
    Typed(current);
    // Full also when no second digit could fit: 3 in the hours is full, as 30 passes 23, while 2
    // waits for another.
    const bool full = typed.size() == 2 || typed.toInt() * 10 > Limits[current];
    if (full && current != Seconds) {
        Enter(After(current));
        movedOnByItself = true;
    }
}

void TimeTyping::Separator() {
    // After a digit has moved on by itself typed is empty, so the ":" in "12:30" does not skip the
    // minutes.
    if (!typed.isEmpty() && current != Seconds)
        Enter(After(current));
}

TimeTyping::Step TimeTyping::Next() {
    if (movedOnByItself) {
        movedOnByItself = false;
        return Step::Stayed;
    }
    if (current == Seconds)
        return Step::Leaves;
    Enter(After(current));
    return Step::Moved;
}

TimeTyping::Step TimeTyping::Previous() {
    if (current == Hours)
        return Step::Leaves;
    Enter(Before(current));
    return Step::Moved;
}

void TimeTyping::Backspace() {
    // A section the user selected is cleared whole. One reached by a full section is not: there
    // Backspace goes back to the digit just typed.
    if (selected && !movedOnByItself) {
        typed.clear();
    } else if (!typed.isEmpty()) {
        typed.chop(1);
    } else {
        if (current == Hours)
            return;
        // Set directly, since Enter would select the section and the next digit would replace it.
        // After 12 in the hours, Backspace leaves 1 with the caret behind it.
        current = Before(current);
        typed = QString::number(values[current] / 10); // its last digit gone
    }
    selected = false;
    movedOnByItself = false;
    // Empty text converts to 0, so a cleared section counts as zero.
    values[current] = typed.toInt();
    Typed(current);
}

void TimeTyping::Delete() {
    if (selected) {
        typed.clear();
        selected = false;
        movedOnByItself = false;
        values[current] = 0;
        Typed(current);
        return;
    }
    if (current == Seconds)
        return;
    // The caret stands at the end of its section, so the digit after it is the next section's
    // first: minutes of 45 become 5.
    const Section next = After(current);
    values[next] = values[next] % 10;
    Typed(next);
}

QTime TimeTyping::Time() const {
    return QTime(values[Hours], values[Minutes], values[Seconds]);
}

// A time typed by its hours and minutes rings on the minute: the seconds left from before
// (the default's, of the time the editor opened) are not part of it.
void TimeTyping::Typed(Section section) {
    if (section == Seconds)
        secondsTyped = true;
    else if (!secondsTyped)
        values[Seconds] = 0;
}
