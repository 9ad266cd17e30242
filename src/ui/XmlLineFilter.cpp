// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlLineFilter.h"

#include "XmlChars.h"

#include <QLineEdit>

XmlLineFilter::XmlLineFilter(QObject* parent) : QValidator(parent) {}

void XmlLineFilter::Install(QLineEdit* edit) {
    edit->setValidator(new XmlLineFilter(edit));
}

// The edit takes the changed text as it stands, so nothing is refused, only left out.
QValidator::State XmlLineFilter::validate(QString& input, int& pos) const {
    input = XmlChars::Dropped(input, &pos);
    return Acceptable;
}
