// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditInputRule.h"

#include <QLineEdit>
#include <algorithm>

// Judges each edit's text by a single validator, kept as the edit's direct child: that is how Of
// finds it again, and it is deleted with the edit.
EditInputRule::EditInputRule(QLineEdit* edit) : QValidator(edit) {}

EditInputRule* EditInputRule::Of(QLineEdit* edit) {
    auto* rule = edit->findChild<EditInputRule*>(QString(), Qt::FindDirectChildrenOnly);
    if (!rule) {
        rule = new EditInputRule(edit);
        edit->setValidator(rule);
    }
    return rule;
}

QValidator::State EditInputRule::validate(QString& input, int&) const {
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (digitsOnly && !std::all_of(input.cbegin(), input.cend(), isDigit))
        return Invalid;
    if (maxTyped > 0 && input.size() > maxTyped)
        return Invalid;
    // An empty text passes too, even with digits only.
    return Acceptable;
}
