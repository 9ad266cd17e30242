// SPDX-License-Identifier: GPL-3.0-or-later
#include "CSettingsDlg.h"

#include "DialogUnits.h"
#include "EditInputRule.h"

namespace {
// Binds the settings fields to their controls and keeps the two volume sliders in order. The
// constructor registers each control with the exchange and connects the signals; OnInitDialog then
// sets up the arrows and the first percent texts. Later slider moves reach HoldBack through
// OnSliderAction or the release signal, and it corrects the moved slider and rewrites its label.
QString Percent(int value) {
    return QStringLiteral("%1%").arg(value);
}
} // namespace

CSettingsDlg::CSettingsDlg() {
    ui.setupUi(this);
    ResizeToTemplate(139, 151);
    for (QLineEdit* edit : {ui.countSecEdit, ui.countSecUpEdit}) {
        EditInputRule::Of(edit)->SetDigitsOnly(true);
        edit->setFixedWidth(DialogUnits::Width(edit, 26));
    }
    // Room for the widest text, "100%", so the labels keep their width as the number changes.
    for (QLabel* label : {ui.fromPercent, ui.toPercent})
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(Percent(100)));
    exchange.Check(ui.confirmCheck, &confirmDelete);
    exchange.Integer(ui.countSecEdit, &countSec, 3);
    exchange.Integer(ui.countSecUpEdit, &countSecUp, 3);
    exchange.Position(ui.fromSlider, &procFrom);
    exchange.Position(ui.toSlider, &procTo);
    connect(ui.okButton, &QPushButton::clicked, this, &CSettingsDlg::accept);
    connect(ui.cancelButton, &QPushButton::clicked, this, &CSettingsDlg::reject);
    for (QSlider* slider : {ui.fromSlider, ui.toSlider}) {
        connect(slider, &QSlider::actionTriggered, this,
                [this, slider](int action) { OnSliderAction(slider, action); });
        connect(slider, &QSlider::sliderReleased, this, [this, slider] { HoldBack(slider); });
    }
}

void CSettingsDlg::OnInitDialog() {
    ui.countSecArrows->SetBuddy(ui.countSecEdit);
    ui.countSecArrows->SetRange(5, 300);
    ui.countSecUpArrows->SetBuddy(ui.countSecUpEdit);
    ui.countSecUpArrows->SetRange(0, 300);
    // Not in the constructor, since the caller fills the fields after it.
    ui.fromPercent->setText(Percent(procFrom));
    ui.toPercent->setText(Percent(procTo));
}

// Page steps, keys and the wheel act at once; a drag of the thumb only when it is let go.
void CSettingsDlg::OnSliderAction(QSlider* moved, int action) {
    if (action == QAbstractSlider::SliderMove && moved->isSliderDown())
        return;
    HoldBack(moved);
}

// The moved slider cannot pass the other one, which never moves itself.
void CSettingsDlg::HoldBack(QSlider* moved) {
    QSlider* other = moved == ui.fromSlider ? ui.toSlider : ui.fromSlider;
    // Positions, not values: at actionTriggered Qt has moved the position but not yet the value.
    // With the end at 50, a start moved to 70 goes back to 50.
    if (ui.fromSlider->sliderPosition() > ui.toSlider->sliderPosition())
        moved->setValue(other->sliderPosition());
    PercentLabel(moved)->setText(Percent(moved->sliderPosition()));
}

QLabel* CSettingsDlg::PercentLabel(const QSlider* slider) const {
    return slider == ui.fromSlider ? ui.fromPercent : ui.toPercent;
}
