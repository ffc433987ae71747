#pragma once

#include <QPoint>
#include <QRect>

// Where the tiles of a layout lie on screen: 64 columns of 24 x 24 pixels,
// row by row from the top-left corner.
namespace TileGeometry {

constexpr int Columns = 64;
constexpr int Rows = 64;
constexpr int TileSize = 24;
// The grid's width and height in pixels.
constexpr int Extent = Columns * TileSize;

// The bounds of tile index (0 to 4095).
QRect tileRect(int index);

} // namespace TileGeometry
