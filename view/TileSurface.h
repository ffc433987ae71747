#pragma once

#include <QWidget>
#include <vector>

class TileCell;

// The scrolled client area of the main window. It draws the tile cells that
// lie on it, each cell painting itself, and hands each pointer event to the
// cell under the pointer, the way a form serves its controls that have no
// window of their own. Real child widgets (the picker) lie above the cells.
// Its size follows what lies on it, so the scroll area around it shows a
// scroll bar wherever the cells or child widgets reach beyond the view.
class TileSurface : public QWidget
{
    Q_OBJECT

public:
    explicit TileSurface(QWidget *parent = nullptr);
    // Destroys the cells that lie on the surface.
    ~TileSurface() override;

    // The cells on the surface, in the order they were put there (bottom first).
    const std::vector<TileCell *> &cells() const { return m_cells; }
    // The topmost cell whose bounds hold pos, or null.
    TileCell *cellAt(const QPoint &pos) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TileCell;

    void addCell(TileCell *cell);
    void removeCell(TileCell *cell);
    void cellMoved(TileCell *cell, const QRect &oldBounds);

    // The cell that a pointer event at pos is for: none where a child widget
    // lies above the cells.
    TileCell *cellForPointer(const QPoint &pos) const;
    void rebuildIndex() const;
    void updateExtent();

    std::vector<TileCell *> m_cells;
    // The cells by square buckets of one tile, so that an event or a paint
    // looks at a few cells, not at all of them.
    mutable std::vector<std::vector<TileCell *>> m_buckets;
    mutable int m_bucketColumns = 0;
    mutable int m_bucketRows = 0;
    mutable bool m_indexDirty = false;
    QRect m_cellExtent;
    TileCell *m_pressed = nullptr;
};
