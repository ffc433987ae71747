// SPDX-License-Identifier: MIT
#pragma once

#include "view/TileCell.h"

#include "catalogue/LayoutGeometry.h"

#include <QPoint>
#include <QRect>
#include <algorithm>
#include <memory>
#include <vector>

// Finds the cells of a surface by place: square buckets of one tile, each
// listing the cells that reach into it, so that an event or a paint looks at
// a few cells, not at all of them. The index reads the cells it was made on
// and is rebuilt on first use after invalidate().
class CellIndex
{
public:
    using Cells = std::vector<std::unique_ptr<TileCell>>;

    // The edge of a bucket, one tile.
    static constexpr int BucketSize = LayoutGeometry::TileSide;

    explicit CellIndex(const Cells &cells) : m_cells(cells) {}

    // A cell has been added or has moved.
    void invalidate() { m_dirty = true; }

    // The topmost cell whose bounds hold pos (the last one put there), or null.
    TileCell *cellAt(const QPoint &pos) const;

    // Calls visit for each cell that meets area, once, bucket by bucket from
    // the top-left one and bottom first within a bucket.
    template <typename Visit> void forEachCellMeeting(const QRect &area, Visit visit) const;

private:
    void rebuildIfNeeded() const;
    const std::vector<TileCell *> &bucket(int column, int row) const
    {
        return m_buckets[static_cast<std::size_t>(row * m_columns + column)];
    }

    const Cells &m_cells;
    mutable std::vector<std::vector<TileCell *>> m_buckets;
    mutable int m_columns = 0;
    mutable int m_rows = 0;
    mutable bool m_dirty = true;
};

template <typename Visit> void CellIndex::forEachCellMeeting(const QRect &area, Visit visit) const
{
    rebuildIfNeeded();
    const int firstColumn = std::max(0, area.left() / BucketSize);
    const int firstRow = std::max(0, area.top() / BucketSize);
    const int lastColumn = std::min(m_columns - 1, area.right() / BucketSize);
    const int lastRow = std::min(m_rows - 1, area.bottom() / BucketSize);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect bucketRect(column * BucketSize, row * BucketSize, BucketSize, BucketSize);
            for (const TileCell *cell : bucket(column, row)) {
                // A cell that spans several buckets is visited from the first
                // of them that the area meets; the buckets begin at the origin.
                const QRect met = cell->bounds() & area;
                if (!met.isEmpty() &&
                    bucketRect.contains(QPoint(std::max(0, met.left()), std::max(0, met.top()))))
                    visit(cell);
            }
        }
    }
}
