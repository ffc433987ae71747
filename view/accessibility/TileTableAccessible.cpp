// SPDX-License-Identifier: MIT
#include "view/accessibility/TileTableAccessible.h"

#include "catalogue/LayoutGeometry.h"
#include "view/accessibility/ScreenPixels.h"
#include "view/accessibility/TileCellAccessible.h"

#include "view/TileCell.h"
#include "view/TileGeometry.h"
#include "view/TileSurface.h"

#include <algorithm>
#include <utility>

using namespace LayoutGeometry;
using namespace TileGeometry;

// Presents the tile surface as a table whose cells are made on demand. cellInterface() makes and
// registers a cell and m_cells keeps its id by tile index, while existingCell() looks one up
// without making it. Data changes arrive through modelChange() and scrolling through
// shownAreaChanged(); both send events for cells that exist, and only the focused tile may get a
// new one. Child numbers count the visible widgets first, then the tiles row by row.
TileTableAccessible::TileTableAccessible(TileSurface *surface)
    : QAccessibleWidget(surface, QAccessible::Table), m_shownArea(surface->shownArea())
{
    // The table is no QObject, so the surface serves as the connection's context. That alone would
    // not end the connection with the table, hence the kept handle.
    m_shownAreaWatch = QObject::connect(surface, &TileSurface::shownAreaChanged, surface,
                                        [this] { shownAreaChanged(); });
}

TileTableAccessible::~TileTableAccessible()
{
    // The lambda holds a bare pointer to this table, so a signal after this point must no longer
    // reach it.
    QObject::disconnect(m_shownAreaWatch);
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

void TileTableAccessible::installFactory()
{
    // A static local is initialised once, so further calls do not install the factory again.
    static const bool installed = (QAccessible::installFactory(&TileTableAccessible::create), true);
    Q_UNUSED(installed);
}

QAccessibleInterface *TileTableAccessible::create(const QString &className, QObject *object)
{
    // The class name is what makes the cast below hold; null leaves other objects to Qt's other
    // factories.
    if (className == QLatin1String("TileSurface") && object && object->isWidgetType())
        return new TileTableAccessible(static_cast<TileSurface *>(object));
    return nullptr;
}

void TileTableAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        return;
    // The event's range is cut to the table: rows 62 to 70 of 64 become 62 to 63. An empty table
    // has a last row of -1, so the loop does not run.
    const int firstRow = std::max(0, event->firstRow());
    const int lastRow = std::min(rowCount() - 1, event->lastRow());
    const int firstColumn = std::max(0, event->firstColumn());
    const int lastColumn = std::min(columnCount() - 1, event->lastColumn());
    // Without the focus this is -1, which matches no tile index.
    const int focused = surface()->hasFocus() ? surface()->tileCursor() : -1;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int index = row * Columns + column;
            if (index == focused) {
                renewCell(index);
            } else if (QAccessibleInterface *iface = existingCell(index)) {
                QAccessibleEvent named(iface, QAccessible::NameChanged);
                QAccessible::updateAccessibility(&named);
            }
        }
    }
}

void TileTableAccessible::renewCell(int index)
{
    // Readers present a change of the cell that has the focus only as the
    // focus moving to another object (Orca drops a cell's name change, and
    // the focus again on the same object), so the tile gets a cell of its
    // own anew, which takes the focus; the old one goes after that, so that
    // the focus never rests on a cell that is gone.
    const QAccessible::Id old = m_cells.take(index);
    // The entry was taken out above, so this call has to make a new cell instead of finding the
    // old one.
    QAccessibleInterface *renewed = cellInterface(index);
    QAccessibleEvent focus(renewed, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    // The id is 0 if no cell had been made for this tile, and there is nothing to delete.
    if (old)
        QAccessible::deleteAccessibleInterface(old);
}

void TileTableAccessible::shownAreaChanged()
{
    // The stored area is updated before the early return, so that the next move is compared with
    // the latest area even if nobody was told of this one.
    const QRect before = std::exchange(m_shownArea, surface()->shownArea());
    if (m_cells.isEmpty() || before == m_shownArea || !QAccessible::isActive())
        return;
    // Readers keep the states of the cells they have seen, and read a row
    // by the cells that they hold to be showing.
    tellShowing(before, m_shownArea, QAccessible::ObjectHide);
    // The same test with the areas swapped. If the view moves from columns 0-9 to 1-10, column 0
    // is told it is hidden and column 10 that it shows; columns 1-9 hear nothing.
    tellShowing(m_shownArea, before, QAccessible::ObjectShow);
}

void TileTableAccessible::tellShowing(const QRect &in, const QRect &notIn, QAccessible::Event type)
{
    // Clipping to the grid keeps the row and column numbers below within the table. The bottom and
    // right of a QRect are its last pixels, so the loops include them: with a tile side of 16,
    // pixels 10 to 47 would cover rows 0 to 2.
    const QRect tiles = QRect(0, 0, Extent, Extent) & in;
    if (tiles.isEmpty())
        return;
    for (int row = tiles.top() / TileSide; row <= tiles.bottom() / TileSide; ++row) {
        for (int column = tiles.left() / TileSide; column <= tiles.right() / TileSide; ++column) {
            // The cast holds because cellInterface() puts nothing but TileCellAccessible objects
            // into m_cells.
            auto *cell = static_cast<TileCellAccessible *>(existingCell(row * Columns + column));
            if (cell && cell->isValid() && cell->shownIn(in) && !cell->shownIn(notIn)) {
                QAccessibleEvent showing(cell, type);
                QAccessible::updateAccessibility(&showing);
            }
        }
    }
}

TileSurface *TileTableAccessible::surface() const
{
    return static_cast<TileSurface *>(widget());
}

void *TileTableAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QList<QWidget *> TileTableAccessible::visibleChildren() const
{
    QList<QWidget *> widgets;
    for (QObject *object : surface()->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        // Visibility is asked relative to the surface, so hiding the surface itself does not
        // renumber the children.
        if (child && !child->isWindow() && child->isVisibleTo(surface()))
            widgets << child;
    }
    return widgets;
}

int TileTableAccessible::childCount() const
{
    return int(visibleChildren().size()) + rowCount() * columnCount();
}

QAccessibleInterface *TileTableAccessible::child(int index) const
{
    const QList<QWidget *> widgets = visibleChildren();
    if (index < 0)
        return nullptr;
    if (index < widgets.size())
        return QAccessible::queryAccessibleInterface(widgets.at(index));
    // What remains is the tile index: with one visible widget, child 66 is tile 65, in row 1 and
    // column 1.
    index -= int(widgets.size());
    return index < rowCount() * columnCount() ? cellInterface(index) : nullptr;
}

int TileTableAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    const QList<QWidget *> widgets = visibleChildren();
    // Cells are tested first because their object() is null, so the widget search below could not
    // find them. A cell of another surface is no child of this table.
    if (const auto *cell = dynamic_cast<const TileCellAccessible *>(child))
        return cell->surface() == surface() ? int(widgets.size()) + cell->tileIndex() : -1;
    return int(widgets.indexOf(qobject_cast<QWidget *>(child->object())));
}

QRect TileTableAccessible::rect() const
{
    if (!surface()->isVisible())
        return QRect();
    return ScreenPixels::rectOnScreen(surface(), surface()->rect());
}

QAccessibleInterface *TileTableAccessible::childAt(int x, int y) const
{
    // A point of the screen in its own pixels, as the table's rectangle is.
    const QPoint pos = ScreenPixels::widgetPixelAt(surface(), QPoint(x, y));
    // Widgets lie on top of the tiles, so they are asked first. The result is a descendant of the
    // surface, which is why the climb below ends.
    if (QWidget *widget = surface()->childAt(pos)) {
        // The widget itself or its nearest ancestor on the surface.
        while (widget->parentWidget() != surface())
            widget = widget->parentWidget();
        if (widget->isVisibleTo(surface()))
            return QAccessible::queryAccessibleInterface(widget);
    }
    const int index = tileAt(pos);
    return index >= 0 && surface()->tileCell(index) ? cellInterface(index) : nullptr;
}

QAccessibleInterface *TileTableAccessible::focusChild() const
{
    // Qt knows only the focused widget, so the focused cell is worked out from the cursor.
    if (surface()->hasFocus() && surface()->tileCell(surface()->tileCursor()))
        return cellInterface(surface()->tileCursor());
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface *TileTableAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    // The reverse of the cell's rowIndex() and columnIndex(): row 2, column 3 of 64 columns is
    // tile 131.
    return cellInterface(row * Columns + column);
}

// The table has the grid's rows and columns once it holds cells.
int TileTableAccessible::columnCount() const
{
    return surface()->cells().empty() ? 0 : Columns;
}

int TileTableAccessible::rowCount() const
{
    return surface()->cells().empty() ? 0 : Rows;
}

QString TileTableAccessible::columnDescription(int column) const
{
    return QString::number(column);
}

QString TileTableAccessible::rowDescription(int row) const
{
    return QString::number(row);
}

QAccessibleInterface *TileTableAccessible::existingCell(int index) const
{
    const auto found = m_cells.constFind(index);
    return found == m_cells.constEnd() ? nullptr : QAccessible::accessibleInterface(*found);
}

QAccessibleInterface *TileTableAccessible::cellInterface(int index) const
{
    if (QAccessibleInterface *iface = existingCell(index))
        return iface;
    auto *iface = new TileCellAccessible(surface(), index);
    // Registering hands the cell to Qt, which keeps it until it is deleted by id. The same object
    // then answers for this tile until renewCell() replaces it or the table goes.
    m_cells.insert(index, QAccessible::registerAccessibleInterface(iface));
    return iface;
}
