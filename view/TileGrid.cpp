// SPDX-License-Identifier: MIT
#include "view/TileGrid.h"

#include "view/TileGeometry.h"
#include "view/TileSurface.h"

void BuildTileGrid(TileSurface *parent, TileCell *(&tiles)[LayoutSize], const LayoutBytes &layout,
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
