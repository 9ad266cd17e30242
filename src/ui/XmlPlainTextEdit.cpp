// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlPlainTextEdit.h"

#include "XmlChars.h"

#include <QKeyEvent>
#include <QMimeData>

void XmlPlainTextEdit::insertFromMimeData(const QMimeData* source) {
    // Data without text has nothing to filter and is left to the base class.
    if (!source->hasText())
        return QPlainTextEdit::insertFromMimeData(source);
    QMimeData kept;
    kept.setText(XmlChars::Dropped(source->text()));
    QPlainTextEdit::insertFromMimeData(&kept);
}

void XmlPlainTextEdit::keyPressEvent(QKeyEvent* event) {
    const QString kept = XmlChars::Dropped(event->text());
    // Unchanged text takes the usual path with the original event.
    if (kept == event->text())
        return QPlainTextEdit::keyPressEvent(event);
    // Key and modifiers are kept even when no text is left, so a key that carries only a control
    // character, such as Backspace, still works as a command.
    QKeyEvent filtered(event->type(), event->key(), event->modifiers(), kept, event->isAutoRepeat(),
                       ushort(event->count()));
    QPlainTextEdit::keyPressEvent(&filtered);
    // Qt looks at the original event to decide whether the key goes on to the parent widget.
    event->setAccepted(filtered.isAccepted());
}

void XmlPlainTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString kept = XmlChars::Dropped(event->commitString());
    if (kept == event->commitString())
        return QPlainTextEdit::inputMethodEvent(event);
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    // Only the committed text is filtered; the replacement range refers to text already in the
    // box, so it stays the same.
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&filtered);
}
