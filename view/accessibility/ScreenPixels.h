// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Places on the screen in its own pixels, as screen readers take them: the
// AT-SPI bridge of Qt 6.4 hands them an interface's rectangle and its point
// for childAt as they are, and under a scale (QT_SCALE_FACTOR, or the
// desktop's) Qt's own are logical pixels, a fraction of the screen's.
namespace ScreenPixels {

// The device pixels of the screen that rect of widget (its logical
// coordinates) is drawn on: those whose pointer position falls inside it,
// as TileGeometry::deviceRect has them.
QRect rectOnScreen(const QWidget *widget, const QRect &rect);
// The logical pixel of widget that the screen's device pixel point shows.
QPoint widgetPixelAt(const QWidget *widget, const QPoint &point);

} // namespace ScreenPixels
