// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ModalDialog.h"
#include "ui_CSettingsDlg.h"

// The settings: whether deleting asks first, how long the reminder sounds, and the rise of its
// volume. The caller fills the fields, runs exec() and, on OkResult, reads them back. While the
// user moves the sliders the start level is kept at most the end level.
class CSettingsDlg : public ModalDialog {
    Q_OBJECT

public:
    CSettingsDlg();

    qint32 confirmDelete = 1;
    qint32 countSec = 60;   // seconds
    qint32 countSecUp = 50; // seconds; 0 = over countSec
    qint32 procFrom = 0;    // percent
    qint32 procTo = 100;    // percent

private:
    void OnInitDialog() override;
    void OnSliderAction(QSlider* moved, int action);
    void HoldBack(QSlider* moved);
    QLabel* PercentLabel(const QSlider* slider) const;

    Ui::CSettingsDlg ui;
};
