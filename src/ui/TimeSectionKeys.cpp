// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeSectionKeys.h"

#include <QDateTimeEdit>
#include <QKeyEvent>

namespace {
bool IsStep(const QKeyEvent& key) {
    // Tab counts only without modifiers, so a combination such as Ctrl+Tab keeps its own meaning.
    if (key.key() == Qt::Key_Tab)
        return key.modifiers() == Qt::NoModifier;
    return key.text() == QLatin1String(":");
}
} // namespace

TimeSectionKeys::TimeSectionKeys(QDateTimeEdit* edit) : QObject(edit), edit(edit) {}

void TimeSectionKeys::Install(QDateTimeEdit* edit) {
    edit->installEventFilter(new TimeSectionKeys(edit));
}

bool TimeSectionKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit)
        return false;
    // A focus change or a click may choose another section, so an earlier automatic move no longer
    // excuses a step key.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        movedOnByItself = false;
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (movedOnByItself && IsStep(key)) {
        // One move excuses one step key: a second Tab goes through to the edit.
        movedOnByItself = false;
        return true;
    }
    if (key.text().size() != 1 || !key.text().front().isDigit()) {
        movedOnByItself = false;
        return false;
    }
    // The digit is handled here, so that the section it left the edit in can be seen.
    const QDateTimeEdit::Section before = edit->currentSection();
    // Calling event() directly passes by the event filters; sending the key through the
    // application would bring it back here without end.
    static_cast<QObject*>(edit)->event(event);
    // In an hour section, 1 stays because a second digit may follow; the 2 of 12 moves on to the
    // minutes and sets the flag.
    movedOnByItself = edit->currentSection() != before;
    return true;
}
