#include "TileGeometry.h"

namespace TileGeometry {

QRect tileRect(int index)
{
    return QRect((index % Columns) * TileSize, (index / Columns) * TileSize, TileSize, TileSize);
}

int tileAt(const QPoint &point)
{
    if (point.x() < 0 || point.y() < 0 || point.x() >= Extent || point.y() >= Extent)
        return -1;
    return (point.y() / TileSize) * Columns + point.x() / TileSize;
}

} // namespace TileGeometry
