// SPDX-License-Identifier: MIT
#pragma once

#include "CellIndex.h"
#include "TileCellHost.h"
#include "TileCursor.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class TileCell;

// The scrolled client area of the main window. It draws the tile cells that
// lie on it, each cell painting itself, and hands each pointer event to the
// cell under the pointer, the way a form serves its controls that have no
// window of their own. Real child widgets (the picker) lie above the cells.
// Its size follows what lies on it, so the scroll area around it shows a
// scroll bar wherever the cells or child widgets reach beyond the view.
//
// The keyboard reaches the cells through a tile cursor: Tab gives the surface
// the focus, a frame shows the cursor's tile while it has it, the arrows,
// Home, End, Page Up and Page Down move the cursor (with Ctrl, Home and End go
// to the corners), and Space or Return clicks the cursor's cell. A move of
// the cursor is a pointer move over its cell for the cell's handler. A click
// of the mouse neither moves the cursor nor takes the focus. Only keys that
// the surface gets while it has the focus itself are the grid's, and of them
// only those named here; a held Space or Return places once.
//
// The wheel over a widget on the surface (the picker) scrolls the view, as
// it does over the tiles, and leaves the widget alone.
//
// For screen readers the surface is a table of the grid's tiles, each cell
// named by the describer and pressed as a click presses it. The surface tells
// them what happened with Qt's accessibility events (a tile's data changed,
// the cursor's tile took the focus); the table that answers them lives in
// the accessibility module, which Qt asks for it.
class TileSurface : public QWidget, private TileCellHost
{
    Q_OBJECT

public:
    using CellDescriber = std::function<QString(const TileCell *cell)>;

    explicit TileSurface(QWidget *parent = nullptr);
    // Destroys the cells that lie on the surface.
    ~TileSurface() override;

    // Puts a new cell, with no size yet, on the surface above those there.
    // The surface owns it.
    TileCell *addCell();
    // The cells on the surface, in the order they were put there (bottom first).
    const std::vector<std::unique_ptr<TileCell>> &cells() const { return m_cells; }
    // The topmost cell whose bounds hold pos, or null.
    TileCell *cellAt(const QPoint &pos) const;
    // The cell at the place of tile index (0 to 4095), or null.
    TileCell *tileCell(int index) const;

    // The tile index of the keyboard cursor, 0 at first.
    int tileCursor() const { return m_cursor.index(); }
    // Moves the cursor to index (clamped to the grid), scrolls it into view
    // and hands its cell a pointer move.
    void setTileCursor(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // What a screen reader calls a cell.
    void setCellDescriber(CellDescriber describer) { m_describer = std::move(describer); }
    QString describeCell(const TileCell *cell) const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The cursor's tile, which the scroll area brings into view when Tab
    // gives the surface the focus.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void cellMoved(TileCell *cell, const QRect &oldBounds) override;
    void cellChanged(TileCell *cell) override;

    // The cell that a pointer event at pos is for: none where a child widget
    // lies above the cells.
    TileCell *cellForPointer(const QPoint &pos) const;
    // The logical pixel under the pointer at a mouse event.
    QPoint pointerPixel(const QMouseEvent *event) const;
    void updateExtent();
    // Repaints rect, and under a fractional scale the device pixels around it
    // that Qt's rounding of it may leave out.
    void updateArea(const QRect &rect);
    void paintCursorFrame(QPainter &painter, const QTransform &toDevice) const;
    // The number of tile rows in view, for Page Up and Page Down.
    int rowsInView() const;

    std::vector<std::unique_ptr<TileCell>> m_cells;
    CellIndex m_index{m_cells};
    QRect m_cellExtent;
    TileCell *m_pressed = nullptr;
    TileCursor m_cursor;
    CellDescriber m_describer;
    // The last release of a key that places, with its time: X11 repeats a
    // held key as a release and a press at one time, which Qt reports as a
    // repeat only when it finds the press already queued.
    int m_releasedKey = 0;
    quint64 m_releasedAt = 0;
};
