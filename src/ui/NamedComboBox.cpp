// SPDX-License-Identifier: GPL-3.0-or-later
#include "NamedComboBox.h"

#include "NamedComboBoxAccessible.h"

// Registers the accessible interface factory before a screen reader can query this box.
NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
    NamedComboBoxAccessible::Install();
}
