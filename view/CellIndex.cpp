// SPDX-License-Identifier: MIT
#include "view/CellIndex.h"

#include <algorithm>

TileCell *CellIndex::cellAt(const QPoint &pos) const
{
    rebuildIfNeeded();
    // Division rounds towards zero, so a position of -1 would otherwise be looked up in bucket 0.
    if (pos.x() < 0 || pos.y() < 0)
        return nullptr;
    const int column = pos.x() / BucketSize, row = pos.y() / BucketSize;
    if (column >= m_columns || row >= m_rows)
        return nullptr;
    const std::vector<TileCell *> &cells = bucket(column, row);
    // Buckets are filled in the order of m_cells, so going backwards meets the topmost cell first.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        if ((*it)->bounds().contains(pos))
            return *it;
    }
    return nullptr;
}

void CellIndex::rebuildIfNeeded() const
{
    if (!m_dirty)
        return;
    // The buckets reach from the surface's origin to the farthest cell; what
    // lies left of or above the origin is never shown or pointed at.
    int right = -1, bottom = -1;
    for (const auto &cell : m_cells) {
        const QRect bounds = cell->bounds();
        if (bounds.isValid()) {
            right = std::max(right, bounds.right());
            bottom = std::max(bottom, bounds.bottom());
        }
    }
    // Rounded up, as right is the last pixel inside: BucketSize - 1 gives one column, BucketSize
    // gives two, and -1, when no cell counts, gives none.
    m_columns = std::max(0, right + 1 + BucketSize - 1) / BucketSize;
    m_rows = std::max(0, bottom + 1 + BucketSize - 1) / BucketSize;
    m_buckets.assign(static_cast<std::size_t>(m_columns * m_rows), {});
    for (const auto &cell : m_cells) {
        const QRect bounds = cell->bounds();
        // Without this a cell wholly left of or above the origin would be clamped into the first
        // column or row.
        if (!bounds.isValid() || bounds.right() < 0 || bounds.bottom() < 0)
            continue;
        const int firstColumn = std::max(0, bounds.left()) / BucketSize;
        const int firstRow = std::max(0, bounds.top()) / BucketSize;
        const int lastColumn = std::min(m_columns - 1, bounds.right() / BucketSize);
        const int lastRow = std::min(m_rows - 1, bounds.bottom() / BucketSize);
        // A cell is listed in every bucket it overlaps, which lets cellAt search the single bucket
        // that holds the position.
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
                m_buckets[static_cast<std::size_t>(row * m_columns + column)].push_back(cell.get());
        }
    }
    m_dirty = false;
}
