// SPDX-License-Identifier: MIT
#include "view/TileAccessibleEvents.h"

#include "view/TileGeometry.h"

#include <QAccessible>

namespace TileAccessibleEvents {

void tileChanged(QObject *surface, int index)
{
    if (!QAccessible::isActive() || index < 0)
        return;
    QAccessibleTableModelChangeEvent changed(surface,
                                             QAccessibleTableModelChangeEvent::DataChanged);
    changed.setFirstRow(index / TileGeometry::Columns);
    changed.setLastRow(index / TileGeometry::Columns);
    changed.setFirstColumn(index % TileGeometry::Columns);
    changed.setLastColumn(index % TileGeometry::Columns);
    QAccessible::updateAccessibility(&changed);
}

void cursorFocused(QObject *surface, int index)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(surface);
    QAccessibleTableInterface *grid = table ? table->tableInterface() : nullptr;
    if (QAccessibleInterface *focused =
            grid ? grid->cellAt(index / TileGeometry::Columns, index % TileGeometry::Columns)
                 : nullptr) {
        QAccessibleEvent focus(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace TileAccessibleEvents
