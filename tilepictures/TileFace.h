// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QSize>

#include "catalogue/LayoutGeometry.h"

// What a tile shows of a picture: the picture's top-left corner, no more than
// the tile, drawn opaque. The editor's cells and the renderer both show this.
namespace TileFace {

// The size of that corner in a tile of tileSize: all of a smaller picture.
QSize shownSize(const QSize &picture,
                const QSize &tileSize = QSize(LayoutGeometry::TileSide, LayoutGeometry::TileSide));

// That corner of image in a tile of the layout, opaque, in the format that is
// fastest to draw.
QImage of(const QImage &image);

// Whether face fills its whole tile, so that nothing behind it shows.
bool covers(const QImage &face);

} // namespace TileFace
