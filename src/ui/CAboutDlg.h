// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ModalDialog.h"
#include "ui_CAboutDlg.h"

// The About box: the program's icon, name, version and release date, its rights and a contact.
class CAboutDlg : public ModalDialog {
    Q_OBJECT

public:
    CAboutDlg();

private:
    Ui::CAboutDlg ui;
};
