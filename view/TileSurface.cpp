// SPDX-License-Identifier: MIT
#include "TileSurface.h"

#include "TileCell.h"
#include "TileGeometry.h"
#include "TileTableAccessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cmath>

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
    // Tab only: a click of the mouse leaves the focus where it was, as it
    // always did.
    setFocusPolicy(Qt::TabFocus);
    static const bool factoryInstalled =
        (QAccessible::installFactory(&TileTableAccessible::create), true);
    Q_UNUSED(factoryInstalled);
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

TileCell *TileSurface::tileCell(int index) const
{
    if (index < 0 || index >= TileGeometry::Columns * TileGeometry::Rows)
        return nullptr;
    const QRect rect = TileGeometry::tileRect(index);
    TileCell *cell = cellAt(rect.center());
    return cell && cell->bounds().topLeft() == rect.topLeft() ? cell : nullptr;
}

QString TileSurface::describeCell(const TileCell *cell) const
{
    return cell && m_describer ? m_describer(cell) : QString();
}

bool TileSurface::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        updateExtent();
    // The wheel over a widget on the surface, or over its parts (the
    // picker's field takes the wheel before the picker sees it), is watched
    // from the time the widget is made ready to be shown.
    if (event->type() == QEvent::ChildPolished) {
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType()) {
            child->installEventFilter(this);
            const auto parts = child->findChildren<QWidget *>();
            for (QWidget *part : parts)
                part->installEventFilter(this);
        }
    }
    return QWidget::event(event);
}

bool TileSurface::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel over a widget on the surface goes to the view that scrolls
    // the surface, with the pointer where it is over the view; the widget
    // neither takes it nor the focus. A list that a widget opens is a window
    // of its own and keeps its wheel.
    if (event->type() == QEvent::Wheel && watched->isWidgetType() && parentWidget()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() == window() && isAncestorOf(widget)) {
            const auto *wheel = static_cast<QWheelEvent *>(event);
            QWidget *view = parentWidget();
            const QPointF pos = view->mapFromGlobal(wheel->globalPosition());
            QWheelEvent copy(pos, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                             wheel->buttons(), wheel->modifiers(), wheel->phase(),
                             wheel->inverted(), wheel->source(), wheel->pointingDevice());
            QCoreApplication::sendEvent(view, &copy);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TileSurface::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QTransform toDevice = painter.deviceTransform();
    // Under a scale the cells are drawn in device pixels, each on the pixels
    // that name it, and the rounding of the exposed area may reach a pixel
    // beyond it.
    const bool scaled = toDevice.type() == QTransform::TxScale;
    QRect exposed = event->rect();
    if (scaled) {
        exposed.adjust(-1, -1, 1, 1);
        painter.setWorldTransform(toDevice.inverted());
    }
    if (!m_cells.empty()) {
        if (m_indexDirty)
            rebuildIndex();
        const int firstColumn = std::max(0, exposed.left() / BucketSize);
        const int firstRow = std::max(0, exposed.top() / BucketSize);
        const int lastColumn = std::min(m_bucketColumns - 1, exposed.right() / BucketSize);
        const int lastRow = std::min(m_bucketRows - 1, exposed.bottom() / BucketSize);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const QRect bucketRect(column * BucketSize, row * BucketSize, BucketSize,
                                       BucketSize);
                for (const TileCell *cell :
                     m_buckets[static_cast<std::size_t>(row * m_bucketColumns + column)]) {
                    // A cell that spans several buckets is painted from the
                    // first of them that the exposed area meets.
                    const QRect visible = cell->bounds() & exposed;
                    if (!bucketRect.contains(visible.topLeft()))
                        continue;
                    if (scaled)
                        cell->paintOnDevice(painter, toDevice);
                    else
                        cell->paint(painter);
                }
            }
        }
    }
    if (hasFocus()) {
        if (!scaled)
            painter.setWorldTransform(toDevice.inverted());
        paintCursorFrame(painter, toDevice);
    }
}

void TileSurface::paintCursorFrame(QPainter &painter, const QTransform &toDevice) const
{
    // Two rings inside the cursor's tile, whole device pixels wide, so that
    // the frame reads on dark and light pictures alike and stays sharp at
    // any scale: two logical pixels of the highlight, one of its text colour.
    const QRect tile = TileGeometry::deviceRect(TileGeometry::tileRect(m_cursor), toDevice);
    const int outer = std::max(1, qRound(2 * toDevice.m11()));
    const int inner = std::max(1, qRound(toDevice.m11()));
    auto ring = [&painter](const QRect &rect, int width, const QColor &colour) {
        painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), colour);
        painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width),
                         colour);
        painter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), colour);
        painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), colour);
    };
    ring(tile, outer, palette().color(QPalette::Highlight));
    ring(tile.adjusted(outer, outer, -outer, -outer), inner,
         palette().color(QPalette::HighlightedText));
}

void TileSurface::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = pointerPixel(event);
    if (TileCell *cell = cellForPointer(pos))
        cell->mouseMove(event->buttons(), event->modifiers(), pos - cell->bounds().topLeft());
}

void TileSurface::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = cellForPointer(pointerPixel(event));
}

void TileSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A click is a press and a release of the left button over one cell.
    TileCell *const pressed = m_pressed;
    m_pressed = nullptr;
    if (pressed && cellForPointer(pointerPixel(event)) == pressed)
        pressed->click();
}

QPoint TileSurface::pointerPixel(const QMouseEvent *event) const
{
    // Qt hands a widget the pointer position rounded to whole logical pixels
    // (under a scale of 2 the device pixel at 23.5 comes as 24, a pixel of
    // the next tile); the window's own position of the event is exact. An
    // event made by hand has no window position of its own, and it is no
    // more than rounding away from the widget's. Where the window's position
    // is whole (always without a scale) the two are the same.
    const QPointF scene = event->scenePosition();
    if (scene.x() == std::floor(scene.x()) && scene.y() == std::floor(scene.y()))
        return TileGeometry::pixelAt(event->position());
    const QPointF exact = scene - QPointF(mapTo(window(), QPoint(0, 0)));
    const QPointF rounding = exact - event->position();
    if (qAbs(rounding.x()) < 1 && qAbs(rounding.y()) < 1)
        return TileGeometry::pixelAt(exact);
    return TileGeometry::pixelAt(event->position());
}

void TileSurface::keyPressEvent(QKeyEvent *event)
{
    using namespace TileGeometry;
    // Keys that the picker, its list or any other child leaves alone travel
    // up to the surface: they are not the grid's. Nor is any combination
    // that the grid does not name, so the surface's parents and the window's
    // shortcuts get them untouched.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    // The keypad's Enter, and the keypad's arrows without Num Lock, carry the
    // keypad's flag; it is no modifier that the user holds.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int row = m_cursor / Columns, column = m_cursor % Columns;
    int target = -1;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
            target = m_cursor - (column > 0 ? 1 : 0);
            break;
        case Qt::Key_Right:
            target = m_cursor + (column < Columns - 1 ? 1 : 0);
            break;
        case Qt::Key_Up:
            target = row > 0 ? m_cursor - Columns : m_cursor;
            break;
        case Qt::Key_Down:
            target = row < Rows - 1 ? m_cursor + Columns : m_cursor;
            break;
        case Qt::Key_Home:
            target = row * Columns;
            break;
        case Qt::Key_End:
            target = row * Columns + Columns - 1;
            break;
        case Qt::Key_PageUp:
            target = std::max(0, row - rowsInView()) * Columns + column;
            break;
        case Qt::Key_PageDown:
            target = std::min(Rows - 1, row + rowsInView()) * Columns + column;
            break;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A key held down repeats: what comes after the first press was
            // meant for a dialog or a box that has gone, or is too much.
            if (!event->isAutoRepeat() &&
                !(event->key() == m_releasedKey && event->timestamp() == m_releasedAt)) {
                if (TileCell *cell = tileCell(m_cursor))
                    cell->click();
            }
            event->accept();
            return;
        default:
            break;
        }
    } else if (modifiers == Qt::ControlModifier) {
        if (event->key() == Qt::Key_Home)
            target = 0;
        else if (event->key() == Qt::Key_End)
            target = Columns * Rows - 1;
    }
    if (target < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    setTileCursor(target, event->modifiers());
}

void TileSurface::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_releasedKey = key;
        m_releasedAt = event->timestamp();
    }
    QWidget::keyReleaseEvent(event);
}

void TileSurface::setTileCursor(int index, Qt::KeyboardModifiers modifiers)
{
    using namespace TileGeometry;
    index = std::clamp(index, 0, Columns * Rows - 1);
    const QRect rect = tileRect(index);
    if (index != m_cursor) {
        if (hasFocus())
            updateArea(tileRect(m_cursor));
        m_cursor = index;
        if (hasFocus())
            updateArea(rect);
    }
    // The scroll area that shows the surface brings the tile into view.
    QWidget *viewport = parentWidget();
    if (auto *area = qobject_cast<QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
        area && area->widget() == this)
        area->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 1,
                            rect.height() / 2 + 1);
    TileCell *cell = tileCell(index);
    if (cell)
        cell->mouseMove(Qt::NoButton, modifiers, rect.center() - cell->bounds().topLeft());
    if (hasFocus())
        TileTableAccessible::cursorMoved(this, index);
}

int TileSurface::rowsInView() const
{
    const int height = visibleRegion().boundingRect().height();
    return std::max(1, height / TileGeometry::TileSize);
}

QVariant TileSurface::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return TileGeometry::tileRect(m_cursor);
    return QWidget::inputMethodQuery(query);
}

void TileSurface::focusInEvent(QFocusEvent *event)
{
    updateArea(TileGeometry::tileRect(m_cursor));
    QWidget::focusInEvent(event);
}

void TileSurface::focusOutEvent(QFocusEvent *event)
{
    updateArea(TileGeometry::tileRect(m_cursor));
    QWidget::focusOutEvent(event);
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
    updateArea(cell->bounds());
    TileTableAccessible::cellChanged(this, cell);
}

void TileSurface::cellMoved(TileCell *cell, const QRect &oldBounds)
{
    m_indexDirty = true;
    if (oldBounds.isValid())
        updateArea(oldBounds);
    const QRect bounds = cell->bounds();
    if (bounds.isValid()) {
        updateArea(bounds);
        if (!m_cellExtent.contains(bounds)) {
            m_cellExtent |= bounds;
            updateExtent();
        }
    }
}

void TileSurface::cellChanged(TileCell *cell)
{
    updateArea(cell->bounds());
    TileTableAccessible::cellChanged(this, cell);
}

void TileSurface::updateArea(const QRect &rect)
{
    // Nothing to repaint before the surface is shown, as while the grid is
    // built.
    if (!isVisible())
        return;
    if (devicePixelRatio() == 1.0)
        update(rect);
    else
        update(rect.adjusted(-1, -1, 1, 1));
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
