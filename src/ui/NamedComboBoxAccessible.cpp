// SPDX-License-Identifier: GPL-3.0-or-later
#include "NamedComboBoxAccessible.h"

#include "NamedComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>

namespace {
// Asked for every class of an object, most derived first, so Qt's own combo box interface is
// never reached for ours.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    // A null answer passes the question on. A subclass with its own Q_OBJECT still matches when
    // its base class's name is asked.
    if (className != QLatin1String(NamedComboBox::staticMetaObject.className()))
        return nullptr;
    return new NamedComboBoxAccessible(static_cast<NamedComboBox*>(object));
}
} // namespace

NamedComboBoxAccessible::NamedComboBoxAccessible(NamedComboBox* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

void NamedComboBoxAccessible::Install() {
    // Each box's constructor comes here, and the flag lets only the first register the factory.
    // Widgets live on the GUI thread, so a plain bool is enough.
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(Factory);
    installed = true;
}

NamedComboBox* NamedComboBoxAccessible::Box() const {
    return static_cast<NamedComboBox*>(widget());
}

QString NamedComboBoxAccessible::text(QAccessible::Text t) const {
    // Only the value is answered here. The name comes from QAccessibleWidget, which does not know
    // of the shown item and so cannot give it as the name.
    if (t != QAccessible::Value)
        return QAccessibleWidget::text(t);
    return Box()->isEditable() ? Box()->lineEdit()->text() : Box()->currentText();
}

QAccessible::State NamedComboBoxAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    // Follows the popup list, the same test by which doAction chooses between opening and closing.
    state.expanded = Box()->view()->isVisible();
    state.editable = Box()->isEditable();
    return state;
}

// The list first, as Qt's own interface has it, then the edit of an editable box.
QList<QObject*> NamedComboBoxAccessible::Children() const {
    QList<QObject*> children{Box()->view()};
    if (Box()->isEditable())
        children << Box()->lineEdit();
    return children;
}

// Counts the list that child and indexOfChild also index, so the three agree: 1 for a plain box, 2
// for an editable one.
int NamedComboBoxAccessible::childCount() const {
    return int(Children().size());
}

QAccessibleInterface* NamedComboBoxAccessible::child(int index) const {
    const QList<QObject*> children = Children();
    if (index < 0 || index >= children.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(children[index]);
}

int NamedComboBoxAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Compares the underlying objects, not the interfaces; a null or foreign child gives -1.
    return child ? int(Children().indexOf(child->object())) : -1;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
NamedComboBoxAccessible::relations(QAccessible::Relation match) const {
    auto found = QAccessibleWidget::relations(match);
    QWidget* note = Box()->Note();
    // The note is null when none was set or its widget has been destroyed. A caller that filters
    // for other relations does not get it.
    if (note && note->isVisible() && (match & QAccessible::Controlled))
        found.append({QAccessible::queryAccessibleInterface(note), QAccessible::Controlled});
    return found;
}

QStringList NamedComboBoxAccessible::actionNames() const {
    return {showMenuAction(), pressAction(), setFocusAction()};
}

void NamedComboBoxAccessible::doAction(const QString& actionName) {
    // Both actions toggle the popup, so pressing an open box closes it; setting the focus is left
    // to the base class.
    if (actionName == showMenuAction() || actionName == pressAction()) {
        if (Box()->view()->isVisible())
            Box()->hidePopup();
        else
            Box()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
