// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QDateTimeEdit;

// Typing a time section by section: a section that is full (two digits, or one that no second
// digit could follow) moves on to the next by itself, so the Tab or separator the user types after
// it is taken as that step, not as one more, which would skip the minutes or leave the field.
class TimeSectionKeys : public QObject {
    Q_OBJECT

public:
    // Owned by the edit. It hands digits to the edit itself, past any filter installed before it.
    static void Install(QDateTimeEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TimeSectionKeys(QDateTimeEdit* edit);

    QDateTimeEdit* edit;
    bool movedOnByItself = false; // since the last key, the section is one a digit moved to
};
