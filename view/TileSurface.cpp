#include "TileSurface.h"

#include "TileCell.h"
#include "TileGeometry.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int BucketSize = TileGeometry::TileSize;

} // namespace

TileSurface::TileSurface(QWidget *parent) : QWidget(parent)
{
    // Cells without a picture show the window's own background.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Moves without a button held name the tile under the pointer.
    setMouseTracking(true);
}

TileSurface::~TileSurface()
{
    const std::vector<TileCell *> cells = std::move(m_cells);
    m_cells.clear();
    for (TileCell *cell : cells) {
        cell->m_parent = nullptr;
        delete cell;
    }
}

TileCell *TileSurface::cellAt(const QPoint &pos) const
{
    if (m_indexDirty)
        rebuildIndex();
    if (pos.x() < 0 || pos.y() < 0)
        return nullptr;
    const int column = pos.x() / BucketSize, row = pos.y() / BucketSize;
    if (column >= m_bucketColumns || row >= m_bucketRows)
        return nullptr;
    const auto &bucket = m_buckets[static_cast<std::size_t>(row * m_bucketColumns + column)];
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        if ((*it)->bounds().contains(pos))
            return *it;
    }
    return nullptr;
}

bool TileSurface::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        updateExtent();
    return QWidget::event(event);
}

void TileSurface::paintEvent(QPaintEvent *event)
{
    if (m_cells.empty())
        return;
    if (m_indexDirty)
        rebuildIndex();
    const QRect exposed = event->rect();
    const int firstColumn = std::max(0, exposed.left() / BucketSize);
    const int firstRow = std::max(0, exposed.top() / BucketSize);
    const int lastColumn = std::min(m_bucketColumns - 1, exposed.right() / BucketSize);
    const int lastRow = std::min(m_bucketRows - 1, exposed.bottom() / BucketSize);
    QPainter painter(this);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QRect bucketRect(column * BucketSize, row * BucketSize, BucketSize, BucketSize);
            for (const TileCell *cell :
                 m_buckets[static_cast<std::size_t>(row * m_bucketColumns + column)]) {
                // A cell that spans several buckets is painted from the first
                // of them that the exposed area meets.
                const QRect visible = cell->bounds() & exposed;
                if (bucketRect.contains(visible.topLeft()))
                    cell->paint(painter);
            }
        }
    }
}

void TileSurface::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (TileCell *cell = cellForPointer(pos))
        cell->mouseMove(event->buttons(), event->modifiers(), pos - cell->bounds().topLeft());
}

void TileSurface::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = cellForPointer(event->position().toPoint());
}

void TileSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click is a press and a release of the left button over one cell.
    TileCell *const pressed = m_pressed;
    m_pressed = nullptr;
    if (pressed && cellForPointer(event->position().toPoint()) == pressed)
        pressed->click();
}

void TileSurface::addCell(TileCell *cell)
{
    m_cells.push_back(cell);
    cellMoved(cell, QRect());
}

void TileSurface::removeCell(TileCell *cell)
{
    m_cells.erase(std::remove(m_cells.begin(), m_cells.end(), cell), m_cells.end());
    if (m_pressed == cell)
        m_pressed = nullptr;
    m_indexDirty = true;
    update(cell->bounds());
}

void TileSurface::cellMoved(TileCell *cell, const QRect &oldBounds)
{
    m_indexDirty = true;
    if (oldBounds.isValid())
        update(oldBounds);
    const QRect bounds = cell->bounds();
    if (bounds.isValid()) {
        update(bounds);
        if (!m_cellExtent.contains(bounds)) {
            m_cellExtent |= bounds;
            updateExtent();
        }
    }
}

TileCell *TileSurface::cellForPointer(const QPoint &pos) const
{
    // While a button is held the surface gets every move, also those over the
    // picker; the cells beneath it take no part in them.
    if (childAt(pos))
        return nullptr;
    return cellAt(pos);
}

void TileSurface::rebuildIndex() const
{
    m_bucketColumns = std::max(0, m_cellExtent.right() + 1 + BucketSize - 1) / BucketSize;
    m_bucketRows = std::max(0, m_cellExtent.bottom() + 1 + BucketSize - 1) / BucketSize;
    m_buckets.assign(static_cast<std::size_t>(m_bucketColumns * m_bucketRows), {});
    for (TileCell *cell : m_cells) {
        const QRect bounds = cell->bounds();
        if (!bounds.isValid() || bounds.right() < 0 || bounds.bottom() < 0)
            continue;
        const int firstColumn = std::max(0, bounds.left()) / BucketSize;
        const int firstRow = std::max(0, bounds.top()) / BucketSize;
        const int lastColumn = std::min(m_bucketColumns - 1, bounds.right() / BucketSize);
        const int lastRow = std::min(m_bucketRows - 1, bounds.bottom() / BucketSize);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column)
                m_buckets[static_cast<std::size_t>(row * m_bucketColumns + column)].push_back(cell);
        }
    }
    m_indexDirty = false;
}

void TileSurface::updateExtent()
{
    QRect extent = m_cellExtent;
    for (QObject *object : children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && child->isVisibleTo(this))
            extent |= child->geometry();
    }
    const QSize size(std::max(0, extent.right() + 1), std::max(0, extent.bottom() + 1));
    if (size != this->size())
        resize(size);
}
