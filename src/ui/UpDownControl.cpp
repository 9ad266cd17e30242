// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpDownControl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // A held button emits clicked() repeatedly, so holding an arrow keeps stepping.
    button->setAutoRepeat(true);
    // Clicking an arrow leaves the keyboard focus in the partner, where typing and the Up and Down
    // keys go on working.
    button->setFocusPolicy(Qt::NoFocus);
    // Both arrows share the partner's height between them.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    button->setFixedWidth(button->fontMetrics().height());
    return button;
}
} // namespace

UpDownControl::UpDownControl(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* up = ArrowButton(Qt::UpArrow, this);
    QToolButton* down = ArrowButton(Qt::DownArrow, this);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setAccessibleName(tr("Больше"));
    up->setAccessibleDescription(tr("Увеличить число на 1; стрелка вверх делает то же"));
    down->setAccessibleName(tr("Меньше"));
    down->setAccessibleDescription(tr("Уменьшить число на 1; стрелка вниз делает то же"));
    layout->addWidget(up);
    layout->addWidget(down);
    // The height hint is ignored, so the layout around the control decides its height and the
    // buttons never force the row taller.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// The edit must not be null. It is not owned here, and a later call replaces it, taking the filter
// off the former partner first.
void UpDownControl::SetBuddy(QLineEdit* edit) {
    if (buddy)
        buddy->removeEventFilter(this);
    buddy = edit;
    buddy->installEventFilter(this);
}

// The lowest must not exceed the highest, as std::clamp requires. The partner's text stays as it
// is until the next step.
void UpDownControl::SetRange(int lowest, int highest) {
    lower = lowest;
    upper = highest;
}

void UpDownControl::Step(int steps) {
    if (!buddy)
        return;
    bool ok = false;
    int value = buddy->text().trimmed().toInt(&ok, 10);
    // Empty or non-numeric text, or a number too large for int, counts as the lower bound: with 0
    // to 100, a step up from an empty edit gives 1.
    if (!ok)
        value = lower;
    // The typed number is brought into the range before the step. With 0 to 100, a typed 250
    // stepped down gives 99; clamping only the sum, 249, would give 100.
    value = std::clamp(std::clamp(value, lower, upper) + steps, lower, upper);
    buddy->setText(QString::number(value));
}

bool UpDownControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // The key ends here, so the partner does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
