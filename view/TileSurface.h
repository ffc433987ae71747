// SPDX-License-Identifier: MIT
#pragma once

#include "view/CellIndex.h"
#include "view/GridInputController.h"
#include "view/TileCell.h"
#include "view/TileCellHost.h"
#include "view/TileCursor.h"
#include "view/WheelForwarder.h"

#include "catalogue/LayoutGeometry.h"
#include "layout/LayoutFile.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class Picture;

// The scrolled client area of the main window. It draws the tile cells that
// lie on it, each cell painting itself, the way a form draws its controls
// that have no window of their own; real child widgets (the picker) lie
// above the cells. Its size follows what lies on it, so the scroll area
// around it shows a scroll bar wherever the cells or child widgets reach
// beyond the view.
//
// What its input does is the grid's input controller's to decide
// (GridInputController): the surface hands it each key, press, release,
// double-click, wheel and move with the tile it lands on, and carries out
// the answer: a cell's click (which places), the cursor moved, a cell's move
// handler (which names the tile in the caption), the view scrolled. Beside
// the events that reach it, it hears the pointer as the window system
// delivers it to every window (PointerWatcher), so that the controller
// knows where a press began and where the pointer is when the view moves
// under it; the wheel over a widget on it goes to the view (WheelForwarder).
//
// The keyboard reaches the cells through a tile cursor: Tab gives the surface
// the focus, a frame shows the cursor's tile while it has it, and a move of
// the cursor is a pointer move over its cell for the cell's handler. A click
// of the mouse neither moves the cursor nor takes the focus.
//
// For screen readers the surface is a table of the grid's tiles, each cell
// named by the describer and pressed as a click presses it; the surface
// tells them what happened (TileAccessibleEvents): a tile changed, the
// cursor's cell has the focus (after each move, and whenever the surface
// takes the focus), and it says when what the view shows of it may have
// changed (shownAreaChanged), for the table to tell them which cells are
// showing.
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
    // Moves the cursor to index (clamped to the grid), hands its cell a
    // pointer move, brings it into view and gives its cell the screen
    // readers' focus.
    void setTileCursor(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // What a screen reader calls a cell.
    void setCellDescriber(CellDescriber describer) { m_describer = std::move(describer); }
    QString describeCell(const TileCell *cell) const;

    // The part of the surface that the view shows (its coordinates); empty
    // while the surface is not shown.
    QRect shownArea() const;

signals:
    // What the view shows of the surface may have changed: the view
    // scrolled or was resized, or the surface was shown or hidden.
    void shownAreaChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // The scroll area moves the surface to scroll it.
    void moveEvent(QMoveEvent *event) override;
    // The cursor's tile, which the scroll area brings into view when Tab
    // gives the surface the focus.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void cellMoved(TileCell *cell, const QRect &oldBounds) override;
    void cellChanged(TileCell *cell) override;

    // Carries out what the controller answered; pos is the pointer's place
    // on the surface for a tile that is named.
    void perform(const GridInputController::Action &action, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers modifiers, const QPoint &pos);
    GridInputController::Focus focusState() const;
    GridInputController::PointerInput pointerInput(const QMouseEvent *event) const;

    // The parts of a cursor move: the cursor and its frame, the caption, the
    // view, the screen readers.
    void moveCursor(int index);
    void nameTile(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                  const QPoint &pos);
    void bringIntoView(int index);

    // The pointer over the window, heard before the widgets get it.
    void pointerEntered(const QPointF &windowPos);
    // The wheel over the surface or a widget on it, at pos in the window.
    bool wheel(const QPointF &windowPos);
    // The tile under the window's point pos, -1 where none is or a widget
    // (the picker, a scroll bar, the menu bar) lies there.
    int tileAtWindowPoint(const QPointF &windowPos) const;

    // The cell that a pointer event at pos is for: none where a child widget
    // lies above the cells.
    TileCell *cellForPointer(const QPoint &pos) const;
    // The tile of cellForPointer(pos), -1 for none.
    int tileForPointer(const QPoint &pos) const;
    // The pointer's exact place on the surface at a mouse event.
    QPointF pointerPosition(const QMouseEvent *event) const;
    // The surface's origin in its window.
    QPointF windowOffset() const;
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
    TileCursor m_cursor;
    GridInputController m_controller{m_cursor};
    WheelForwarder *m_wheelForwarder;
    CellDescriber m_describer;
};

// Creates the 4096 tile cells on parent in index order, each at its tile's
// place, carrying its tile index, sharing the two handlers and showing the
// picture of its tile's code in layout. tiles receives the cells by index.
void buildTileGrid(TileSurface *parent, TileCell *(&tiles)[LayoutSize], const LayoutBytes &layout,
                   Picture *const (&tilePictures)[LayoutGeometry::CodeCount],
                   const TileCell::ClickHandler &onClick,
                   const TileCell::MouseMoveHandler &onMouseMove);
