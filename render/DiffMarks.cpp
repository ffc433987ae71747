// SPDX-License-Identifier: MIT
#include "render/DiffMarks.h"

#include "render/LayoutRaster.h"
#include "tilepictures/Picture.h"

#include <QImage>
#include <QSet>

#include <climits>

namespace {

// Compares two layouts tile by tile and prepares, once in the constructor, an unscaled overlay for
// each tile that differs. The overlays are grouped by tile row, so apply visits only those that
// cross the requested row and widens their pixels to the scale as it writes. It must run on a row
// that already holds the raster's pixels, because Keep entries leave the buffer untouched.
constexpr int Side = LayoutGeometry::TileSide;

// What a tile shows of a picture: the loader keeps only its face.
QImage faceOf(const Picture *picture)
{
    return picture ? picture->image() : QImage();
}

} // namespace

QRgb DiffMarks::dimmed(QRgb c)
{
    // Channel 0 gives (0 + 128) / 2 = 64 and 255 gives 383 / 2 = 191, the ends of the dimmed
    // range.
    return qRgb((qRed(c) + 0x80) / 2, (qGreen(c) + 0x80) / 2, (qBlue(c) + 0x80) / 2);
}

DiffMarks::DiffMarks(const LayoutBytes &layout, const LayoutBytes &old,
                     Picture *const (&pictures)[LayoutGeometry::CodeCount], int scale)
    : m_scale(scale), m_rows(LayoutGeometry::Columns)
{
    // Of a few pure, bright colours (which the dimmed ones, 0x40 to 0xBF a
    // channel, never are), the one farthest from the nearest colour of any
    // picture, so that a frame cannot be taken for part of one.
    QSet<QRgb> used;
    for (const Picture *picture : pictures) {
        const QImage face = faceOf(picture);
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                used.insert(face.pixel(x, y) & 0xFFFFFF);
    }
    const QRgb candidates[] = {0x00FF00, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0xFF0000, 0x0000FF};
    m_frame = candidates[0];
    // Starting below any squared distance lets the first candidate win when no picture has pixels;
    // on a tie the earlier candidate stays.
    int farthest = -1;
    for (QRgb candidate : candidates) {
        int nearest = INT_MAX;
        for (QRgb colour : used) {
            const int r = qRed(colour) - qRed(candidate), g = qGreen(colour) - qGreen(candidate),
                      b = qBlue(colour) - qBlue(candidate);
            nearest = qMin(nearest, r * r + g * g + b * b);
        }
        if (nearest > farthest) {
            farthest = nearest;
            m_frame = candidate;
        }
    }

    for (int tile = 0; tile < LayoutSize; ++tile) {
        if (layout[tile] == old[tile])
            continue;
        const QImage before = faceOf(pictures[old[tile]]);
        // Starting from Keep leaves the new tile visible wherever the loops below set nothing, as
        // with a missing old picture, whose null image has width and height 0.
        Mark mark{tile % LayoutGeometry::Columns, std::vector<std::uint32_t>(Side * Side, Keep)};
        for (int y = 0; y < Side; ++y) {
            for (int x = 0; x < Side; ++x) {
                std::uint32_t &pixel = mark.pixels[y * Side + x];
                const bool edge = x == 0 || y == 0 || x == Side - 1 || y == Side - 1;
                // With a side of 24 the diagonal is x + y = 23: (5, 5) keeps the new tile, (20,
                // 10) takes the old one.
                if (edge || x + y == Side - 1)
                    pixel = m_frame;
                else if (x + y > Side - 1 && x < before.width() && y < before.height())
                    pixel = dimmed(before.pixel(x, y)) & 0xFFFFFF;
            }
        }
        m_rows[tile / LayoutGeometry::Columns].push_back(std::move(mark));
    }
}

std::vector<QRgb> DiffMarks::colours() const
{
    // The frame colour is included even when no tile differs; the set drops repeats, so the order
    // of the result is unspecified.
    QSet<QRgb> colours{m_frame};
    for (const std::vector<Mark> &row : m_rows)
        for (const Mark &mark : row)
            for (std::uint32_t pixel : mark.pixels)
                if (pixel != Keep)
                    colours.insert(pixel);
    return std::vector<QRgb>(colours.begin(), colours.end());
}

void DiffMarks::apply(int y, unsigned char *rgb) const
{
    // Source row 50 is pixel row 2 of tile row 2.
    const int py = y % Side;
    const std::size_t tileBytes = std::size_t(Side) * m_scale * 3;
    for (const Mark &mark : m_rows[y / Side]) {
        unsigned char *out = rgb + mark.column * tileBytes;
        for (int x = 0; x < Side; ++x) {
            const std::uint32_t pixel = mark.pixels[py * Side + x];
            if (pixel == Keep) {
                // Skipped pixels must still advance out by their full scaled width, or later ones
                // would land too far left.
                out += 3 * m_scale;
                continue;
            }
            for (int copy = 0; copy < m_scale; ++copy) {
                *out++ = qRed(pixel);
                *out++ = qGreen(pixel);
                *out++ = qBlue(pixel);
            }
        }
    }
}
