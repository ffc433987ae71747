// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

class QTransform;

// Where the tiles of a layout lie on screen: 64 columns of 24 x 24 pixels,
// row by row from the top-left corner.
namespace TileGeometry {

// The bounds of tile index (0 to 4095).
QRect tileRect(int index);
// The tile under point, or -1 when the point lies outside the grid.
int tileAt(const QPoint &point);

// The logical pixel that holds a pointer position. It is the floor of the
// position, not the nearest point: under a scale of 2 the position 23.5 is
// the last device pixel of pixel 23, not a part of pixel 24.
QPoint pixelAt(const QPointF &position);

// The device pixels that a logical rectangle owns under toDevice (a scale
// and a translation, as a painter's device transform is): exactly those
// whose pointer position falls inside it by pixelAt. Neighbouring rectangles
// own neighbouring pixels, with no gap and no overlap, whatever the scale and
// however far the view has scrolled.
QRect deviceRect(const QRect &logical, const QTransform &toDevice);

} // namespace TileGeometry
