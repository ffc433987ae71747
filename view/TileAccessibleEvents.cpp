// SPDX-License-Identifier: MIT
#include "view/TileAccessibleEvents.h"

#include "catalogue/LayoutGeometry.h"

#include <QAccessible>

namespace TileAccessibleEvents {

// Tile indexes become a row and a column here and go out to Qt's accessibility layer, as a
// one-cell table change or as focus on that cell. Neither function does anything while
// accessibility is inactive.
void tileChanged(QObject *surface, int index)
{
    if (!QAccessible::isActive() || index < 0)
        return;
    QAccessibleTableModelChangeEvent changed(surface,
                                             QAccessibleTableModelChangeEvent::DataChanged);
    // First and last are equal, so the change covers one cell: with 64 columns, index 131 is row
    // 2, column 3.
    changed.setFirstRow(index / LayoutGeometry::Columns);
    changed.setLastRow(index / LayoutGeometry::Columns);
    changed.setFirstColumn(index % LayoutGeometry::Columns);
    changed.setLastColumn(index % LayoutGeometry::Columns);
    QAccessible::updateAccessibility(&changed);
}

void cursorFocused(QObject *surface, int index)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(surface);
    QAccessibleTableInterface *grid = table ? table->tableInterface() : nullptr;
    // Without a table interface, or without a cell at that place, no focus event is sent.
    if (QAccessibleInterface *focused =
            grid ? grid->cellAt(index / LayoutGeometry::Columns, index % LayoutGeometry::Columns)
                 : nullptr) {
        QAccessibleEvent focus(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

} // namespace TileAccessibleEvents
