// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModalDialog.h"

#include "DialogResult.h"
#include "DialogUnits.h"

#include <QShowEvent>

ModalDialog::ModalDialog() : exchange(this) {}

void ModalDialog::accept() {
    if (exchange.Take())
        done(OkResult);
}

void ModalDialog::reject() {
    done(CancelResult);
}

void ModalDialog::showEvent(QShowEvent* event) {
    // A spontaneous show is the window system restoring the window, not a new run.
    if (!event->spontaneous()) {
        exchange.Show();
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void ModalDialog::ResizeToTemplate(int width, int height) {
    resize(DialogUnits::Size(this, width, height).expandedTo(minimumSizeHint()));
}
