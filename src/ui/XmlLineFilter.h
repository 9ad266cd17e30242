// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QValidator>

class QLineEdit;

// Drops from a line edit what XML 1.0 cannot carry, as it is typed, pasted or dropped in.
class XmlLineFilter : public QValidator {
    Q_OBJECT

public:
    static void Install(QLineEdit* edit);

    State validate(QString& input, int& pos) const override;

private:
    explicit XmlLineFilter(QObject* parent);
};
