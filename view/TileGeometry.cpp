// SPDX-License-Identifier: MIT
#include "view/TileGeometry.h"

#include "catalogue/LayoutGeometry.h"

#include <QTransform>
#include <QtMath>

using namespace LayoutGeometry;

namespace TileGeometry {

QRect tileRect(int index)
{
    return QRect((index % Columns) * TileSide, (index / Columns) * TileSide, TileSide, TileSide);
}

int tileAt(const QPoint &point)
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= Extent || point.y() >= Extent)
        return -1;
    return (point.y() / TileSide) * Columns + point.x() / TileSide;
}

QPoint pixelAt(const QPointF &position)
{
    return QPoint(qFloor(position.x()), qFloor(position.y()));
}

namespace {

// The first device pixel whose pointer position, (device - offset) / scale,
// lies at or after logical. The product is only a first guess: the pointer
// side divides, and the two must agree to the last pixel.
int deviceEdge(int logical, qreal scale, qreal offset)
{
    int edge = qCeil(logical * scale + offset - 1e-7);
    while (qFloor((edge - offset) / scale) < logical)
        ++edge;
    while (qFloor((edge - 1 - offset) / scale) >= logical)
        --edge;
    return edge;
}

} // namespace

QRect deviceRect(const QRect &logical, const QTransform &toDevice)
{
    const int left = deviceEdge(logical.left(), toDevice.m11(), toDevice.dx());
    const int top = deviceEdge(logical.top(), toDevice.m22(), toDevice.dy());
    const int right = deviceEdge(logical.left() + logical.width(), toDevice.m11(), toDevice.dx());
    const int bottom = deviceEdge(logical.top() + logical.height(), toDevice.m22(), toDevice.dy());
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace TileGeometry
