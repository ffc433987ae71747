// SPDX-License-Identifier: MIT
#pragma once

#include "catalogue/LayoutGeometry.h"
#include "layout/LayoutFile.h"

#include <QRgb>

#include <cstdint>
#include <vector>

class Picture;

// The marks of "render --diff": on each tile whose code differs from the old
// layout, a frame one picture pixel wide and a line from its bottom-left to
// its top-right corner, in a colour that no picture has; below that line the
// old tile's picture shows dimmed (each channel halfway to grey), above it
// the new one as render draws it. Where the old picture has no pixel, the
// new tile shows through.
class DiffMarks
{
public:
    // The table is read here and not kept.
    DiffMarks(const LayoutBytes &layout, const LayoutBytes &old,
              Picture *const (&pictures)[LayoutGeometry::CodeCount], int scale);

    // Every colour the marks draw, which the picture's transparent key must
    // not be.
    std::vector<QRgb> colours() const;

    // Draws the marks into source row y of a raster of the same scale (see
    // LayoutRaster::sourceRow). Safe to call from several threads at once.
    void apply(int y, unsigned char *rgb) const;

    // A colour halfway from c to mid grey.
    static QRgb dimmed(QRgb c);

private:
    struct Mark
    {
        int column;
        // 24 × 24 pixels of 0x00RRGGBB; Keep where the raster's pixel stays.
        std::vector<std::uint32_t> pixels;
    };
    static constexpr std::uint32_t Keep = 0xFF000000u;

    int m_scale;
    QRgb m_frame;
    std::vector<std::vector<Mark>> m_rows; // by tile row
};
