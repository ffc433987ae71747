// SPDX-License-Identifier: MIT
#pragma once

#include <QAccessibleWidget>
#include <QHash>

class TileCell;
class TileSurface;

// What a screen reader sees of the tile surface: a table of 64 rows and 64
// columns of tiles. Its children are the visible widgets on the surface (the
// picker) and then the cells, tile by tile; hidden widgets are left out. The
// surface posts its own accessibility events; the table only answers.
class TileTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit TileTableAccessible(TileSurface *surface);
    ~TileTableAccessible() override;

    // Has Qt make this interface for every TileSurface; once in a process,
    // before the first surface is made (Qt keeps the interface it made first).
    static void installFactory();
    // The factory that Qt asks for the interface of a TileSurface.
    static QAccessibleInterface *create(const QString &className, QObject *object);

    TileSurface *surface() const;

    void *interface_cast(QAccessible::InterfaceType type) override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    // The table, its cells and childAt's point are in the screen's own
    // pixels (ScreenPixels), which differ from Qt's logical ones under a
    // scale.
    QRect rect() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface *> selectedCells() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // A tile whose data changed gets a new name: readers that have asked
    // for its cell hear of that first. The names are read when asked for, so
    // nothing is kept to update, and no cell is made for the news. The tile
    // under the cursor while the grid has the focus gets a new cell, which
    // takes the focus, so that readers say what it holds now.
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    // Puts a new cell in place of tile index's and gives it the focus.
    void renewCell(int index);
    // The view shows another part of the surface: the cells that readers
    // have are told whether they are showing now.
    void shownAreaChanged();
    // Sends type for every cell made so far that lies in one area of the
    // surface and not in the other.
    void tellShowing(const QRect &in, const QRect &notIn, QAccessible::Event type);
    QList<QWidget *> visibleChildren() const;
    // The interface of tile index, made on first use and kept (registered
    // with Qt) until the table goes.
    QAccessibleInterface *cellInterface(int index) const;
    QAccessibleInterface *existingCell(int index) const;

    mutable QHash<int, QAccessible::Id> m_cells;
    // What the view showed of the surface when the cells were last told.
    QRect m_shownArea;
    QMetaObject::Connection m_shownAreaWatch;
};
