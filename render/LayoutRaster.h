// SPDX-License-Identifier: MIT
#pragma once

#include "layout/LayoutFile.h"

#include "catalogue/LayoutGeometry.h"

#include <QRgb>

#include <optional>
#include <vector>

class Picture;

// The pixels of a whole layout as the editor shows it, 64 × 64 tiles of
// 24 × 24, each pixel made scale × scale. A tile shows the top-left 24 × 24
// pixels of its code's picture, opaque; where there is no picture (code 0) or
// the picture is smaller, the background shows, or nothing when there is none.
// Rows come out as 8-bit RGB; nothing is transparent but the key colour.
class LayoutRaster
{
public:
    static constexpr int MaxScale = 8;

    // The table is read here and not kept; scale is 1 to MaxScale. drawnOver
    // are colours that something drawn over the rows shows, which the
    // transparent key must not be.
    LayoutRaster(const LayoutBytes &layout, Picture *const (&pictures)[LayoutGeometry::CodeCount],
                 int scale, std::optional<QRgb> background,
                 const std::vector<QRgb> &drawnOver = {});

    int scale() const { return m_scale; }
    // Pixels across and down.
    int side() const { return LayoutGeometry::Extent * m_scale; }
    // Rows of the layout before scaling; row r of it is rows r·scale to
    // r·scale + scale − 1 of the picture, all alike.
    int sourceRows() const { return LayoutGeometry::Extent; }

    // The colour that stands for "nothing here", one that no visible pixel
    // has; none when every pixel is covered.
    std::optional<QRgb> transparentKey() const { return m_key; }

    // Writes source row y (0 to sourceRows() − 1), side() pixels of 3 bytes.
    // Safe to call from several threads at once.
    void sourceRow(int y, unsigned char *rgb) const;

private:
    int m_scale;
    std::optional<QRgb> m_key;
    LayoutBytes m_layout;
    // One scaled tile per picture in use and one for no picture: a tile's
    // side of rows of side · scale pixels.
    std::vector<std::vector<unsigned char>> m_tiles;
    int m_tileOfCode[LayoutGeometry::CodeCount];
};
