// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleInterface>
#include <QPointer>

// Declares the accessibility object of a single tile, a leaf in the tree that serves as generic
// interface, table cell and action target at once. It holds just a guarded pointer to the surface
// and a tile index, and works out the rest when asked.
class TileCell;
class TileSurface;

// One tile of the tile surface's table, for screen readers: named by the
// surface's describer, pressed as a click of the mouse presses it.
class TileCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface
{
public:
    TileCellAccessible(TileSurface *surface, int index);

    int tileIndex() const { return m_index; }
    TileSurface *surface() const { return m_surface; }
    // Whether the cell lies in area of the surface, as it does in what the
    // view shows when it is not offscreen.
    bool shownIn(const QRect &area) const;

    bool isValid() const override;
    // There is no QObject behind a tile, so Qt cannot find this interface through one; it is
    // reached by the id it gets when it is registered.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    bool isSelected() const override { return false; }
    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    int columnIndex() const override;
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int rowIndex() const override;
    // The parent is the surface's own interface, which is also the table, so both questions share
    // one answer.
    QAccessibleInterface *table() const override { return parent(); }

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    // Null when the surface is gone or has no cell at the index; callers check before using it.
    TileCell *cell() const;

    // Becomes null by itself when the surface is destroyed, which this object may outlive.
    QPointer<TileSurface> m_surface;
    // Row times columns plus column, set once by the constructor.
    int m_index;
};
