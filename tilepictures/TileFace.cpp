// SPDX-License-Identifier: MIT
#include "tilepictures/TileFace.h"

namespace TileFace {

QSize shownSize(const QSize &picture, const QSize &tileSize)
{
    // The smaller of each side separately: a 20x50 picture in a 32x32 tile gives 20x32.
    return picture.boundedTo(tileSize);
}

QImage of(const QImage &image)
{
    // Cropped first, so that only the corner's pixels are converted.
    return image.copy(QRect(QPoint(), shownSize(image.size())))
        .convertToFormat(QImage::Format_RGB32);
}

bool covers(const QImage &face)
{
    return face.width() >= LayoutGeometry::TileSide && face.height() >= LayoutGeometry::TileSide;
}

} // namespace TileFace
