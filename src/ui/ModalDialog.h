// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DataExchange.h"

#include <QDialog>

// The base of the program's dialogs. It has no parent window and runs by exec(), which answers
// OkResult or CancelResult. Each time it is shown its fields go into the controls; OK takes them
// back and ends the dialog only when that succeeds.
class ModalDialog : public QDialog {
    Q_OBJECT

public:
    ModalDialog();

    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Runs after the fields are shown.
    virtual void OnInitDialog() {}
    // The initial size, given in dialog units as the templates are.
    void ResizeToTemplate(int width, int height);

    DataExchange exchange;
};
