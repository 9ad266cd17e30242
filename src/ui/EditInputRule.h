// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

class QLineEdit;

// What typing may put into a line edit: digits only, and at most so many characters. Like a
// handheld edit's limit it binds typing only: a longer text set by the program is shown in full,
// and typing into it is refused until the user has shortened it to the limit.
class EditInputRule : public QValidator {
    Q_OBJECT

public:
    // The edit's rule, installed on first use.
    static EditInputRule* Of(QLineEdit* edit);

    void SetDigitsOnly(bool on) { digitsOnly = on; }
    void SetMaxTyped(int count) { maxTyped = count; } // 0: no limit

    State validate(QString& input, int& pos) const override;

private:
    explicit EditInputRule(QLineEdit* edit);

    bool digitsOnly = false;
    int maxTyped = 0;
};
