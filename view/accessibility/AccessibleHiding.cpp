// SPDX-License-Identifier: MIT
#include "view/accessibility/AccessibleHiding.h"

#include <QAccessibleObject>
#include <QWidget>

namespace {

// An interface that Qt takes for one of an object that is gone: Qt drops
// every event of an object whose interface is not valid.
class UnreachableAccessible : public QAccessibleObject
{
public:
    explicit UnreachableAccessible(QObject *object) : QAccessibleObject(object) {}
    bool isValid() const override { return false; }
    QAccessibleInterface *parent() const override { return nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text) const override { return QString(); }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
};

} // namespace

void hideFromScreenReaders(QObject *object)
{
    QList<QObject *> objects = object->findChildren<QObject *>();
    objects.prepend(object);
    for (QObject *each : std::as_const(objects)) {
        if (!each->isWidgetType())
            continue;
        // Qt may have made the usual interface already, for an event of the
        // widget's construction.
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(each)) {
            if (dynamic_cast<UnreachableAccessible *>(made))
                continue;
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
        QAccessible::registerAccessibleInterface(new UnreachableAccessible(each));
    }
}
