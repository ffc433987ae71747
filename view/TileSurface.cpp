// SPDX-License-Identifier: MIT
#include "TileSurface.h"

#include "TileCell.h"
#include "TileGeometry.h"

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
}

TileSurface::~TileSurface()
{
    // The cells go while the surface is whole; none tells it of that.
    m_pressed = nullptr;
    m_cells.clear();
    m_index.invalidate();
}

TileCell *TileSurface::addCell()
{
    m_cells.push_back(std::make_unique<TileCell>());
    TileCell *cell = m_cells.back().get();
    cell->setHost(this);
    cellMoved(cell, QRect());
    return cell;
}

TileCell *TileSurface::cellAt(const QPoint &pos) const
{
    return m_index.cellAt(pos);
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
        m_index.forEachCellMeeting(exposed, [&](const TileCell *cell) {
            if (scaled)
                cell->paintOnDevice(painter, toDevice);
            else
                cell->paint(painter);
        });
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
    const QRect tile = TileGeometry::deviceRect(TileGeometry::tileRect(m_cursor.index()), toDevice);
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
    // Keys that the picker, its list or any other child leaves alone travel
    // up to the surface: they are not the grid's. Nor is any combination
    // that the grid does not name, so the surface's parents and the window's
    // shortcuts get them untouched.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    // The keypad's Enter carries the keypad's flag; it is no modifier that
    // the user holds.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A key held down repeats: what comes after the first press was
        // meant for a dialog or a box that has gone, or is too much.
        if (!event->isAutoRepeat() &&
            !(key == m_releasedKey && event->timestamp() == m_releasedAt)) {
            if (TileCell *cell = tileCell(m_cursor.index()))
                cell->click();
        }
        event->accept();
        return;
    }
    const TileCursor::Move move = TileCursor::moveFor(key, event->modifiers());
    if (move == TileCursor::Move::None) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    const bool page = move == TileCursor::Move::PageUp || move == TileCursor::Move::PageDown;
    setTileCursor(m_cursor.target(move, page ? rowsInView() : 1), event->modifiers());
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
    const int old = m_cursor.index();
    m_cursor.setIndex(index);
    index = m_cursor.index();
    const QRect rect = tileRect(index);
    if (index != old && hasFocus()) {
        updateArea(tileRect(old));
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
    // The cursor's cell takes the focus for screen readers, as the current
    // cell of a table view does.
    if (hasFocus() && QAccessible::isActive()) {
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
        QAccessibleTableInterface *grid = table ? table->tableInterface() : nullptr;
        if (QAccessibleInterface *focused =
                grid ? grid->cellAt(index / Columns, index % Columns) : nullptr) {
            QAccessibleEvent focus(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

int TileSurface::rowsInView() const
{
    const int height = visibleRegion().boundingRect().height();
    return std::max(1, height / TileGeometry::TileSize);
}

QVariant TileSurface::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return TileGeometry::tileRect(m_cursor.index());
    return QWidget::inputMethodQuery(query);
}

void TileSurface::focusInEvent(QFocusEvent *event)
{
    updateArea(TileGeometry::tileRect(m_cursor.index()));
    QWidget::focusInEvent(event);
}

void TileSurface::focusOutEvent(QFocusEvent *event)
{
    updateArea(TileGeometry::tileRect(m_cursor.index()));
    QWidget::focusOutEvent(event);
}

void TileSurface::cellMoved(TileCell *cell, const QRect &oldBounds)
{
    m_index.invalidate();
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
    // Screen readers hear that the tile's data changed, as from a table
    // view; the table renames the tile's cell for those that have read it.
    if (!QAccessible::isActive())
        return;
    const int index = TileGeometry::tileAt(cell->bounds().topLeft());
    if (index < 0)
        return;
    QAccessibleTableModelChangeEvent changed(this, QAccessibleTableModelChangeEvent::DataChanged);
    changed.setFirstRow(index / TileGeometry::Columns);
    changed.setLastRow(index / TileGeometry::Columns);
    changed.setFirstColumn(index % TileGeometry::Columns);
    changed.setLastColumn(index % TileGeometry::Columns);
    QAccessible::updateAccessibility(&changed);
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
