// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>

class NamedComboBox;

// What assistive technology learns of a NamedComboBox: a combo box named as its label names it,
// its shown item or typed text as its value, its list and its edit as its children, and its note,
// while shown, as what it controls.
class NamedComboBoxAccessible : public QAccessibleWidget {
public:
    explicit NamedComboBoxAccessible(NamedComboBox* box);

    // Once for the process, before the first box is asked for its interface.
    static void Install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    NamedComboBox* Box() const;
    QList<QObject*> Children() const;
};
