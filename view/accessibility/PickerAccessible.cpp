// SPDX-License-Identifier: MIT
#include "view/accessibility/PickerAccessible.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

// Answers a screen reader's questions about a combo box from the live widget at each call, so no
// copy of its text or state is kept here. install() registers it in place of an interface Qt
// already holds for the picker. childCount(), child() and indexOfChild() all go through
// childObjects(), which keeps their numbering in step.
PickerAccessible::PickerAccessible(QComboBox *picker)
    : QAccessibleWidget(picker, QAccessible::ComboBox)
{}

void PickerAccessible::install(QComboBox *picker)
{
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(picker)) {
        // A repeated install keeps the interface, and with it the id, that is already in use.
        if (dynamic_cast<PickerAccessible *>(made))
            return;
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    QAccessible::registerAccessibleInterface(new PickerAccessible(picker));
}

QComboBox *PickerAccessible::picker() const
{
    return static_cast<QComboBox *>(object());
}

QString PickerAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        // A picker without an accessible name is named by its text, so name and value are then the
        // same.
        if (!picker()->accessibleName().isEmpty())
            return picker()->accessibleName();
        return picker()->currentText();
    case QAccessible::Value:
        return picker()->currentText();
    default:
        return QAccessibleWidget::text(t);
    }
}

// An editable picker has the list at 0 and the text field at 1; without a line edit the list is
// the only child.
QList<QObject *> PickerAccessible::childObjects() const
{
    QList<QObject *> children;
    if (QAbstractItemView *view = picker()->view())
        children << view;
    if (QLineEdit *edit = picker()->lineEdit())
        children << edit;
    return children;
}

int PickerAccessible::childCount() const
{
    return int(childObjects().size());
}

QAccessibleInterface *PickerAccessible::child(int index) const
{
    const QList<QObject *> children = childObjects();
    if (index < 0 || index >= children.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int PickerAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    return child ? int(childObjects().indexOf(child->object())) : -1;
}

QAccessible::State PickerAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    state.expanded = picker()->view() && picker()->view()->isVisible();
    state.editable = picker()->isEditable();
    return state;
}

QStringList PickerAccessible::actionNames() const
{
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
}

void PickerAccessible::doAction(const QString &actionName)
{
    // Both actions toggle the list: one press opens it and the next closes it.
    if (actionName == showMenuAction() || actionName == pressAction()) {
        if (picker()->view() && picker()->view()->isVisible())
            picker()->hidePopup();
        else
            picker()->showPopup();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}
