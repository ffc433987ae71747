// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>

class QComboBox;

// What a screen reader sees of the editable picker. Qt names a combo box on
// Linux by its text alone; this one carries the widget's accessible name,
// with the text as its value. Its children are the list of entries and the
// text field, as with Qt's own.
class PickerAccessible : public QAccessibleWidget
{
public:
    explicit PickerAccessible(QComboBox *picker);

    // Puts an interface of this kind in place of the one Qt made for picker.
    static void install(QComboBox *picker);

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    QComboBox *picker() const;
    QList<QObject *> childObjects() const;
};
