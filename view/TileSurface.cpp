// SPDX-License-Identifier: MIT
#include "view/TileSurface.h"

#include "view/PointerWatcher.h"
#include "view/TileAccessibleEvents.h"
#include "view/TileCell.h"
#include "view/TileGeometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleHints>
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
    m_controller.setDoubleClickInterval(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    m_wheelForwarder = new WheelForwarder(this, [this](const QWheelEvent &wheel) {
        if (!this->wheel(QPointF(window()->mapFromGlobal(wheel.globalPosition()))))
            return;
        // To the view that scrolls the surface, with the pointer where it is
        // over the view.
        QWidget *view = parentWidget();
        const QPointF pos = view->mapFromGlobal(wheel.globalPosition());
        QWheelEvent copy(pos, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(),
                         wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                         wheel.source(), wheel.pointingDevice());
        QCoreApplication::sendEvent(view, &copy);
    });
    // The view's own resizes change what of the surface it shows.
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    new PointerWatcher(this, {[this](quint64 timestamp, bool toPopup, bool afterClosedWindow) {
                                  m_controller.pressInApplication(timestamp, toPopup,
                                                                  afterClosedWindow);
                              },
                              [this](const QPointF &pos) { m_controller.pointerAt(pos); },
                              [this](const QPointF &pos) { pointerEntered(pos); },
                              [this] { m_controller.pointerLeft(); }});
}

TileSurface::~TileSurface()
{
    // The cells go while the surface is whole; none tells it of that.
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
    if (index < 0 || index >= LayoutGeometry::TileCount)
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
    switch (event->type()) {
    case QEvent::Polish:
        updateExtent();
        break;
    // The view that shows the surface: the scroll area's viewport.
    case QEvent::ParentAboutToChange:
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        break;
    case QEvent::ParentChange:
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        emit shownAreaChanged();
        break;
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        emit shownAreaChanged();
        break;
    default:
        break;
    }
    // A widget on the surface is watched for the wheel from the time it is
    // made ready to be shown.
    if (event->type() == QEvent::ChildPolished)
        m_wheelForwarder->watchChild(static_cast<QChildEvent *>(event)->child());
    return QWidget::event(event);
}

bool TileSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        emit shownAreaChanged();
    return QWidget::eventFilter(watched, event);
}

QRect TileSurface::shownArea() const
{
    return visibleRegion().boundingRect();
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

GridInputController::Focus TileSurface::focusState() const
{
    if (hasFocus())
        return GridInputController::Focus::Grid;
    if (isActiveWindow() && !QApplication::activePopupWidget())
        return GridInputController::Focus::OtherWidget;
    return GridInputController::Focus::OtherWindow;
}

GridInputController::PointerInput TileSurface::pointerInput(const QMouseEvent *event) const
{
    return {event->button(), tileForPointer(TileGeometry::pixelAt(pointerPosition(event))),
            event->timestamp()};
}

void TileSurface::perform(const GridInputController::Action &action, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    using Kind = GridInputController::Action::Kind;
    switch (action.kind) {
    case Kind::Nothing:
    case Kind::PassOn:
    case Kind::ScrollView:
        break;
    case Kind::Place:
        if (TileCell *cell = tileCell(action.tile))
            cell->click();
        break;
    case Kind::MoveCursor:
        setTileCursor(action.tile, modifiers);
        break;
    case Kind::Name:
        nameTile(action.tile, buttons, modifiers, pos);
        break;
    }
}

void TileSurface::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = pointerPosition(event);
    const QPoint pixel = TileGeometry::pixelAt(pos);
    perform(m_controller.pointerMoved(pos + windowOffset(), tileForPointer(pixel)),
            event->buttons(), event->modifiers(), pixel);
}

void TileSurface::mousePressEvent(QMouseEvent *event)
{
    m_controller.press(pointerInput(event), focusState());
}

void TileSurface::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Not a press of its own, as Qt would make of it: the second press of a
    // double-click whose first press went elsewhere places nothing.
    m_controller.doubleClick(pointerInput(event), focusState());
}

void TileSurface::mouseReleaseEvent(QMouseEvent *event)
{
    perform(m_controller.release(pointerInput(event), focusState()), event->buttons(),
            event->modifiers(), TileGeometry::pixelAt(pointerPosition(event)));
}

void TileSurface::wheelEvent(QWheelEvent *event)
{
    // The scroll area around the surface takes what the surface leaves.
    wheel(event->position() + windowOffset());
    event->ignore();
}

bool TileSurface::wheel(const QPointF &windowPos)
{
    return m_controller.wheel(windowPos, focusState()).kind ==
           GridInputController::Action::Kind::ScrollView;
}

void TileSurface::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    emit shownAreaChanged();
    // The view scrolled: another tile may lie under the pointer.
    if (const std::optional<QPointF> pointer = m_controller.pointer()) {
        const int tile = tileAtWindowPoint(*pointer);
        perform(m_controller.viewMoved(tile), QGuiApplication::mouseButtons(),
                QGuiApplication::keyboardModifiers(),
                TileGeometry::pixelAt(*pointer - windowOffset()));
    }
}

void TileSurface::pointerEntered(const QPointF &windowPos)
{
    perform(m_controller.pointerEntered(windowPos, tileAtWindowPoint(windowPos)),
            QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers(),
            TileGeometry::pixelAt(windowPos - windowOffset()));
}

int TileSurface::tileAtWindowPoint(const QPointF &windowPos) const
{
    QWidget *const top = window();
    const QPoint pixel = TileGeometry::pixelAt(windowPos);
    // Whatever lies there in the window: the view clips the surface, and the
    // picker, the scroll bars and the menu bar lie above or beside it.
    if (top->childAt(pixel) != this)
        return -1;
    return tileForPointer(mapFrom(top, pixel));
}

QPointF TileSurface::windowOffset() const
{
    return QPointF(mapTo(window(), QPoint(0, 0)));
}

QPointF TileSurface::pointerPosition(const QMouseEvent *event) const
{
    // Qt hands a widget the pointer position rounded to whole logical pixels
    // (under a scale of 2 the device pixel at 23.5 comes as 24, a pixel of
    // the next tile); the window's own position of the event is exact. An
    // event made by hand has no window position of its own, and it is no
    // more than rounding away from the widget's. Where the window's position
    // is whole (always without a scale) the two are the same.
    const QPointF scene = event->scenePosition();
    if (scene.x() == std::floor(scene.x()) && scene.y() == std::floor(scene.y()))
        return event->position();
    const QPointF exact = scene - windowOffset();
    const QPointF rounding = exact - event->position();
    if (qAbs(rounding.x()) < 1 && qAbs(rounding.y()) < 1)
        return exact;
    return event->position();
}

void TileSurface::keyPressEvent(QKeyEvent *event)
{
    const GridInputController::Action action = m_controller.keyPress(
        {event->key(), event->modifiers(), event->isAutoRepeat(), event->timestamp()}, focusState(),
        rowsInView());
    // What the grid does not take goes to the surface's parents and the
    // window's shortcuts untouched.
    if (action.kind == GridInputController::Action::Kind::PassOn) {
        event->ignore();
        return;
    }
    event->accept();
    perform(action, Qt::NoButton, event->modifiers(), QPoint());
}

void TileSurface::keyReleaseEvent(QKeyEvent *event)
{
    m_controller.keyRelease(
        {event->key(), event->modifiers(), event->isAutoRepeat(), event->timestamp()},
        focusState());
    QWidget::keyReleaseEvent(event);
}

void TileSurface::setTileCursor(int index, Qt::KeyboardModifiers modifiers)
{
    moveCursor(index);
    index = m_cursor.index();
    // Named as a pointer at its middle names it; then the view follows, and
    // names what it brings under a pointer that rests on the grid.
    nameTile(index, Qt::NoButton, modifiers, TileGeometry::tileRect(index).center());
    bringIntoView(index);
    if (hasFocus())
        TileAccessibleEvents::cursorFocused(this, index);
}

void TileSurface::moveCursor(int index)
{
    const int old = m_cursor.index();
    m_cursor.setIndex(index);
    if (m_cursor.index() != old && hasFocus()) {
        updateArea(TileGeometry::tileRect(old));
        updateArea(TileGeometry::tileRect(m_cursor.index()));
    }
}

void TileSurface::nameTile(int index, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                           const QPoint &pos)
{
    if (TileCell *cell = tileCell(index))
        cell->mouseMove(buttons, modifiers, pos - cell->bounds().topLeft());
}

void TileSurface::bringIntoView(int index)
{
    // The scroll area that shows the surface brings the tile into view.
    const QRect rect = TileGeometry::tileRect(index);
    QWidget *viewport = parentWidget();
    if (auto *area = qobject_cast<QScrollArea *>(viewport ? viewport->parentWidget() : nullptr);
        area && area->widget() == this)
        area->ensureVisible(rect.center().x(), rect.center().y(), rect.width() / 2 + 1,
                            rect.height() / 2 + 1);
}

int TileSurface::rowsInView() const
{
    const int height = shownArea().height();
    return std::max(1, height / LayoutGeometry::TileSide);
}

QVariant TileSurface::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return TileGeometry::tileRect(m_cursor.index());
    return QWidget::inputMethodQuery(query);
}

void TileSurface::focusInEvent(QFocusEvent *event)
{
    m_controller.gridFocused();
    updateArea(TileGeometry::tileRect(m_cursor.index()));
    QWidget::focusInEvent(event);
    // Qt tells screen readers that the surface has the focus once this
    // returns; the cursor's cell takes it after that, as the current cell of
    // a table view does, so that a reader names the tile on arrival.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                TileAccessibleEvents::cursorFocused(this, m_cursor.index());
        },
        Qt::QueuedConnection);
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
    TileAccessibleEvents::tileChanged(this, TileGeometry::tileAt(cell->bounds().topLeft()));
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

int TileSurface::tileForPointer(const QPoint &pos) const
{
    const TileCell *cell = cellForPointer(pos);
    return cell ? TileGeometry::tileAt(cell->bounds().topLeft()) : -1;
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

void buildTileGrid(TileSurface *parent, TileCell *(&tiles)[LayoutSize], const LayoutBytes &layout,
                   Picture *const (&tilePictures)[LayoutGeometry::CodeCount],
                   const TileCell::ClickHandler &onClick,
                   const TileCell::MouseMoveHandler &onMouseMove)
{
    using namespace TileGeometry;
    // The tile index is a 16-bit signed number throughout, as the handlers
    // read it back from the cell.
    for (qint16 i = 0; i < LayoutSize; ++i) {
        TileCell *cell = parent->addCell();
        tiles[i] = cell;
        const QRect bounds = tileRect(i);
        cell->setWidth(bounds.width());
        cell->setHeight(bounds.height());
        cell->setLeft(bounds.left());
        cell->setTop(bounds.top());
        cell->setOnClick(onClick);
        cell->setOnMouseMove(onMouseMove);
        cell->setHelpContext(i);
        cell->setPicture(tilePictures[layout[i]]);
    }
}
