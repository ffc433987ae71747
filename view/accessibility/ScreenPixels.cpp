// SPDX-License-Identifier: MIT
#include "view/accessibility/ScreenPixels.h"

#include "view/TileGeometry.h"

#include <QScreen>
#include <QTransform>
#include <QWidget>
#include <QWindow>

namespace ScreenPixels {

namespace {

// From the widget's logical pixels to the screen's device pixels. Qt keeps
// a screen's top-left corner the same in both and scales the rest from
// there; a window's place is known to the logical pixel, so where the
// window system put it between two of them the screen's pixels may lie one
// off, as Qt's own mapping from the screen does.
QTransform toScreen(const QWidget *widget)
{
    const QWidget *top = widget->window();
    const QWindow *window = top->windowHandle();
    const QPoint inWindow = widget->mapTo(top, QPoint(0, 0));
    if (!window || !window->screen()) {
        const QPoint global = widget->mapToGlobal(QPoint(0, 0));
        return QTransform::fromTranslate(global.x(), global.y());
    }
    const qreal scale = window->devicePixelRatio();
    const QPointF origin = window->screen()->geometry().topLeft();
    const QPointF windowOnScreen =
        origin + (QPointF(top->mapToGlobal(QPoint(0, 0))) - origin) * scale;
    const QPointF offset(qRound(windowOnScreen.x()) + inWindow.x() * scale,
                         qRound(windowOnScreen.y()) + inWindow.y() * scale);
    return QTransform(scale, 0, 0, scale, offset.x(), offset.y());
}

} // namespace

QRect rectOnScreen(const QWidget *widget, const QRect &rect)
{
    return TileGeometry::deviceRect(rect, toScreen(widget));
}

QPoint widgetPixelAt(const QWidget *widget, const QPoint &point)
{
    // Divided as the pointer's position is, so that the pixel at an edge of
    // rectOnScreen falls on the side that the rectangle gives it.
    const QTransform to = toScreen(widget);
    return TileGeometry::pixelAt(
        QPointF((point.x() - to.dx()) / to.m11(), (point.y() - to.dy()) / to.m22()));
}

} // namespace ScreenPixels
