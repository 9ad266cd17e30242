// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;

// Arrows beside a number edit, its partner. A step reads the partner's number, moves it by one
// within the range and writes it back as decimal text; the Up and Down keys in the partner step
// too. The range binds the arrows only: whatever the partner allows can still be typed.
class UpDownControl : public QWidget {
    Q_OBJECT

public:
    explicit UpDownControl(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* edit);
    void SetRange(int lowest, int highest);
    void Step(int steps);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* buddy = nullptr;
    int lower = 0;
    int upper = 100;
};
