// SPDX-License-Identifier: MIT
#include "view/accessibility/TileCellAccessible.h"

#include "view/accessibility/ScreenPixels.h"

#include "catalogue/LayoutGeometry.h"
#include "view/TileCell.h"
#include "view/TileSurface.h"

#include <QWidget>
#include <QWindow>

// Stands for one tile by its surface and index, and looks the tile up through cell() when asked
// instead of keeping a pointer to it. The surface is held by a guarded pointer that turns null
// when the surface is destroyed. With no surface or no tile, isValid() is false, the rectangle is
// empty and a press does nothing.
TileCellAccessible::TileCellAccessible(TileSurface *surface, int index)
    : m_surface(surface), m_index(index)
{}

TileCell *TileCellAccessible::cell() const
{
    return m_surface ? m_surface->tileCell(m_index) : nullptr;
}

bool TileCellAccessible::isValid() const
{
    return cell() != nullptr;
}

QWindow *TileCellAccessible::window() const
{
    return m_surface ? m_surface->window()->windowHandle() : nullptr;
}

QAccessibleInterface *TileCellAccessible::parent() const
{
    return m_surface ? QAccessible::queryAccessibleInterface(m_surface.data()) : nullptr;
}

QString TileCellAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !m_surface)
        return QString();
    return m_surface->describeCell(cell());
}

QRect TileCellAccessible::rect() const
{
    const TileCell *tile = cell();
    if (!tile)
        return QRect();
    // In the screen's own pixels, as readers click and point by them.
    return ScreenPixels::rectOnScreen(m_surface, tile->bounds());
}

QAccessible::State TileCellAccessible::state() const
{
    QAccessible::State state;
    const TileCell *tile = cell();
    if (!tile) {
        state.invalid = true;
        return state;
    }
    state.focusable = true;
    // The keyboard focus belongs to the surface widget; the surface's cursor decides which tile's
    // cell reports it.
    state.focused = m_surface->hasFocus() && m_surface->tileCursor() == m_index;
    if (!shownIn(m_surface->shownArea()))
        state.offscreen = true;
    return state;
}

bool TileCellAccessible::shownIn(const QRect &area) const
{
    const TileCell *tile = cell();
    // One shared pixel is enough, so a tile that is partly scrolled out still counts as shown.
    return tile && tile->bounds().intersects(area);
}

void *TileCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Each base class lies at its own address within the object, so the cast to it must come
    // before the pointer turns into void.
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

int TileCellAccessible::columnIndex() const
{
    // Tiles are numbered row by row: with 64 columns, index 130 is column 2 of row 2.
    return m_index % LayoutGeometry::Columns;
}

int TileCellAccessible::rowIndex() const
{
    return m_index / LayoutGeometry::Columns;
}

QStringList TileCellAccessible::actionNames() const
{
    return {pressAction()};
}

void TileCellAccessible::doAction(const QString &actionName)
{
    // The press is the cell's click, as the mouse gives it.
    if (actionName == pressAction()) {
        if (TileCell *tile = cell())
            tile->click();
    }
}

QStringList TileCellAccessible::keyBindingsForAction(const QString &actionName) const
{
    // Only tells readers which key to name; the key press itself is not handled here.
    if (actionName == pressAction())
        return {QStringLiteral("Space")};
    return {};
}
