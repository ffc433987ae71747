// SPDX-License-Identifier: MIT
#pragma once

// The shape of a layout: 64 rows of 64 tiles, row by row from the top-left
// corner, each tile one byte in the file and 24 x 24 pixels on screen. Every
// other place takes these numbers from here.
namespace LayoutGeometry {

constexpr int Columns = 64;
constexpr int Rows = 64;
// Tiles in a layout, and so bytes in its file.
constexpr int TileCount = Columns * Rows;
// A tile's width and height in pixels: what a tile shows of its picture.
constexpr int TileSide = 24;
// The grid's width and height in pixels.
constexpr int Extent = Columns * TileSide;
// The object codes a tile's byte holds, 0 to 255, and so the slots of the
// picture table.
constexpr int CodeCount = 256;

} // namespace LayoutGeometry
