// SPDX-License-Identifier: MIT
#pragma once

#include "view/TileCell.h"

#include "catalogue/LayoutGeometry.h"
#include "layout/LayoutFile.h"

class Picture;
class TileSurface;

// Creates the 4096 tile cells on parent in index order, each at its tile's
// place, carrying its tile index, sharing the two handlers and showing the
// picture of its tile's code in layout. tiles receives the cells by index.
void BuildTileGrid(TileSurface *parent, TileCell *(&tiles)[LayoutSize], const LayoutBytes &layout,
                   Picture *const (&tilePictures)[LayoutGeometry::CodeCount],
                   const TileCell::ClickHandler &onClick,
                   const TileCell::MouseMoveHandler &onMouseMove);
