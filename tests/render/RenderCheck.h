// SPDX-License-Identifier: MIT
#pragma once

// What the renderer's tests share: the check of a rendered image against the
// pictures, and picture sets to render from.

#include "catalogue/LayoutGeometry.h"
#include "layout/LayoutFile.h"

#include <QImage>
#include <QList>
#include <QRgb>
#include <QSize>
#include <QString>

#include <optional>

class Picture;

namespace RenderCheck {

using PictureTable = Picture * [LayoutGeometry::CodeCount];

// Tile i holds code i % 256: every code, 16 times.
LayoutBytes everyCode();
LayoutBytes layoutOf(const QByteArray &bytes);

// The PNG's pixels as ARGB32, null when it does not decode.
QImage decode(const QByteArray &png);

// The first pixel where the image is not the layout as the editor shows it:
// tile i's square of 24·scale shows the top-left of table[layout[i]], each
// pixel scale × scale and opaque; the rest of the square, and all of an empty
// tile, is background, or transparent without one. Empty when all agree.
QString firstMismatch(const QImage &image, const LayoutBytes &layout, const PictureTable &table,
                      int scale, std::optional<QRgb> background);

// A picture set in folder: file f a bitmap of sizes[f] (24 × 24 past the end
// of sizes) whose every pixel is a colour of its own, from firstColour on, so
// that a misplaced pixel shows.
bool writePictureSet(const QString &folder, const QList<QSize> &sizes, QRgb firstColour);

} // namespace RenderCheck
