// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimeField.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <memory>

namespace {
// Each section is two digits and one separator wide, so section n starts at 3 n.
const QString Format = QStringLiteral("HH:mm:ss");
constexpr int SectionWidth = 3;

QDateTimeEdit::Section EditSection(TimeTyping::Section section) {
    switch (section) {
    case TimeTyping::Hours:
        return QDateTimeEdit::HourSection;
    case TimeTyping::Minutes:
        return QDateTimeEdit::MinuteSection;
    case TimeTyping::Seconds:
        break;
    }
    return QDateTimeEdit::SecondSection;
}

TimeTyping::Section TypingSection(QDateTimeEdit::Section section) {
    if (section == QDateTimeEdit::MinuteSection)
        return TimeTyping::Minutes;
    if (section == QDateTimeEdit::SecondSection)
        return TimeTyping::Seconds;
    return TimeTyping::Hours;
}

bool IsSeparator(QChar c) {
    return c == QLatin1Char(':') || c == QLatin1Char('.');
}

bool IsTabStep(const QKeyEvent& key) {
    const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
    return tab && !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// The line edit's menu names its items only by Qt's own texts, in the language of Qt's translation.
bool IsLineEditItem(const QAction& action, const char* qtText) {
    const char* const context = "QLineEdit";
    return action.text().section(QLatin1Char('\t'), 0, 0) ==
           QCoreApplication::translate(context, qtText);
}

bool IsStepKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Up || key.key() == Qt::Key_Down || key.key() == Qt::Key_PageUp ||
           key.key() == Qt::Key_PageDown;
}

// What would change the text other than through the typing rules, refused.
bool IsOtherEdit(const QKeyEvent& key) {
    for (QKeySequence::StandardKey edit :
         {QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll,
          QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
          QKeySequence::DeleteCompleteLine, QKeySequence::DeleteEndOfLine})
        if (key.matches(edit))
            return true;
    return !key.text().isEmpty() && key.text().front().isPrint() &&
           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}
} // namespace

TimeField::TimeField(QWidget* parent) : QTimeEdit(parent), typing(time()) {
    setDisplayFormat(Format);
    lineEdit()->installEventFilter(this);
    connect(this, &QTimeEdit::timeChanged, this, [this](QTime shown) {
        if (!showing)
            typing.Adopt(shown);
    });
}

// Tab and Shift+Tab go through the sections here, before the focus chain sees them.
bool TimeField::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (IsTabStep(key)) {
            const bool next = key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier);
            if (!Step(next))
                QWidget::focusNextPrevChild(next);
            return true;
        }
    }
    return QTimeEdit::event(event);
}

// False when the step leaves the field.
bool TimeField::Step(bool next) {
    const TimeTyping::Step step = next ? typing.Next() : typing.Previous();
    if (step == TimeTyping::Step::Leaves)
        return false;
    Show();
    return true;
}

void TimeField::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QTimeEdit::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        TypeText(QApplication::clipboard()->text());
        return;
    }
    if (Type(*event))
        return;
    if (IsOtherEdit(*event)) {
        event->accept();
        return;
    }
    QTimeEdit::keyPressEvent(event);
    // A step or a caret moved by Qt (Ctrl+Left) leaves its section selected for the typing.
    const TimeTyping::Section shown = TypingSection(currentSection());
    if (event->isAccepted() && (IsStepKey(*event) || shown != typing.Current())) {
        typing.Enter(shown);
        Show();
    }
}

// True when the key is one of the typing's.
bool TimeField::Type(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    const QChar typed = text.size() == 1 ? text.front() : QChar();
    const TimeTyping::Section current = typing.Current();
    if (typed.isDigit() && typed.digitValue() >= 0)
        typing.Digit(typed.digitValue());
    else if (IsSeparator(typed))
        typing.Separator();
    else if (key.key() == Qt::Key_Backspace)
        typing.Backspace();
    else if (key.key() == Qt::Key_Delete)
        typing.Delete();
    else if (key.key() == Qt::Key_Left)
        typing.Enter(current == TimeTyping::Hours ? current : TimeTyping::Section(current - 1));
    else if (key.key() == Qt::Key_Right)
        typing.Enter(current == TimeTyping::Seconds ? current : TimeTyping::Section(current + 1));
    else if (key.key() == Qt::Key_Home)
        typing.Enter(TimeTyping::Hours);
    else if (key.key() == Qt::Key_End)
        typing.Enter(TimeTyping::Seconds);
    else
        return false;
    Show();
    return true;
}

void TimeField::TypeText(const QString& text) {
    if (isReadOnly())
        return;
    for (const QChar c : text) {
        if (c.isDigit() && c.digitValue() >= 0)
            typing.Digit(c.digitValue());
        else if (IsSeparator(c))
            typing.Separator();
    }
    Show();
}

void TimeField::focusInEvent(QFocusEvent* event) {
    QTimeEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        break; // back where the user left it
    default:
        typing.Begin(TimeTyping::Hours); // a click then selects its own section
        break;
    }
    Show();
}

void TimeField::inputMethodEvent(QInputMethodEvent* event) {
    TypeText(event->commitString());
    event->accept();
}

// The line edit's own menu, with its paste typed and without the edits that would pass the
// typing rules.
void TimeField::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(lineEdit()->createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        if (IsLineEditItem(*action, "&Paste")) {
            disconnect(action, &QAction::triggered, nullptr, nullptr);
            connect(action, &QAction::triggered, this,
                    [this] { TypeText(QApplication::clipboard()->text()); });
        } else if (!IsLineEditItem(*action, "&Copy")) {
            menu->removeAction(action);
        }
    }
    menu->exec(event->globalPos());
}

// A click selects the section under it once the line edit has placed its caret.
bool TimeField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lineEdit())
        return QTimeEdit::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        if (mouse.button() != Qt::LeftButton)
            break;
        lineEdit()->event(event);
        typing.Enter(SectionAt(mouse.position().toPoint()));
        Show();
        return true;
    }
    case QEvent::ContextMenu:
        contextMenuEvent(static_cast<QContextMenuEvent*>(event));
        return true;
    default:
        break;
    }
    return QTimeEdit::eventFilter(watched, event);
}

TimeTyping::Section TimeField::SectionAt(QPoint point) const {
    const int position = lineEdit()->cursorPositionAt(point);
    return TimeTyping::Section(qBound(0, position / SectionWidth, 2));
}

// The typing's time and caret into the widget: the text is always the time that is saved.
void TimeField::Show() {
    showing = true;
    setTime(typing.Time());
    showing = false;
    setCurrentSection(EditSection(typing.Current()));
    const int start = SectionWidth * typing.Current();
    if (typing.Selected())
        lineEdit()->setSelection(start + 2, -2);
    else
        lineEdit()->setCursorPosition(start + 2);
}
