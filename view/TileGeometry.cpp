#include "TileGeometry.h"

namespace TileGeometry {

QRect tileRect(int index)
{
    return QRect((index % Columns) * TileSize, (index / Columns) * TileSize, TileSize, TileSize);
}

} // namespace TileGeometry
