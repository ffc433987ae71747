// SPDX-License-Identifier: MIT
#include "TileTableAccessible.h"

#include "TileCell.h"
#include "TileCellAccessible.h"
#include "TileGeometry.h"
#include "TileSurface.h"

using namespace TileGeometry;

TileTableAccessible::TileTableAccessible(TileSurface *surface)
    : QAccessibleWidget(surface, QAccessible::Table)
{}

TileTableAccessible::~TileTableAccessible()
{
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface *TileTableAccessible::create(const QString &className, QObject *object)
{
    if (className == QLatin1String("TileSurface") && object && object->isWidgetType())
        return new TileTableAccessible(static_cast<TileSurface *>(object));
    return nullptr;
}

TileTableAccessible *TileTableAccessible::of(TileSurface *surface)
{
    return dynamic_cast<TileTableAccessible *>(QAccessible::queryAccessibleInterface(surface));
}

void TileTableAccessible::cellChanged(TileSurface *surface, const TileCell *cell)
{
    if (!QAccessible::isActive())
        return;
    const int index = tileAt(cell->bounds().topLeft());
    TileTableAccessible *table = of(surface);
    QAccessibleInterface *iface = table ? table->existingCell(index) : nullptr;
    if (!iface)
        return;
    QAccessibleEvent named(iface, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    QAccessibleTableModelChangeEvent changed(surface,
                                             QAccessibleTableModelChangeEvent::DataChanged);
    changed.setFirstRow(index / Columns);
    changed.setLastRow(index / Columns);
    changed.setFirstColumn(index % Columns);
    changed.setLastColumn(index % Columns);
    QAccessible::updateAccessibility(&changed);
}

void TileTableAccessible::cursorMoved(TileSurface *surface, int index)
{
    if (!QAccessible::isActive())
        return;
    if (TileTableAccessible *table = of(surface)) {
        if (QAccessibleInterface *iface = table->cellInterface(index)) {
            QAccessibleEvent focus(iface, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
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
    index -= int(widgets.size());
    return index < rowCount() * columnCount() ? cellInterface(index) : nullptr;
}

int TileTableAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child)
        return -1;
    const QList<QWidget *> widgets = visibleChildren();
    if (const auto *cell = dynamic_cast<const TileCellAccessible *>(child))
        return cell->surface() == surface() ? int(widgets.size()) + cell->tileIndex() : -1;
    return int(widgets.indexOf(qobject_cast<QWidget *>(child->object())));
}

QAccessibleInterface *TileTableAccessible::childAt(int x, int y) const
{
    const QPoint pos = surface()->mapFromGlobal(QPoint(x, y));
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
    if (surface()->hasFocus() && surface()->tileCell(surface()->tileCursor()))
        return cellInterface(surface()->tileCursor());
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface *TileTableAccessible::cellAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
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
    m_cells.insert(index, QAccessible::registerAccessibleInterface(iface));
    return iface;
}
