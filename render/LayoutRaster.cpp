// SPDX-License-Identifier: MIT
#include "render/LayoutRaster.h"

#include "tilepictures/Picture.h"
#include "tilepictures/TileFace.h"

#include <QHash>
#include <QImage>
#include <QSet>

#include <cstring>

namespace {

// What a tile shows of a picture, the picture's face, and whether it covers
// the whole tile; none for no picture.
struct Face
{
    QImage image; // Format_RGB32, at most 24 × 24
    bool covers = false;
};

Face faceOf(const Picture *picture)
{
    Face face;
    if (!picture || picture->isEmpty())
        return face;
    // A picture keeps only its face.
    face.image = picture->image();
    face.covers = TileFace::covers(face.image);
    return face;
}

// The smallest colour that no visible pixel has, so that the key marks only
// what is empty. There are far fewer visible colours than 2^24.
QRgb unusedColour(const QSet<QRgb> &used)
{
    QRgb colour = 0;
    while (used.contains(colour))
        ++colour;
    return qRgb(qRed(colour), qGreen(colour), qBlue(colour));
}

} // namespace

LayoutRaster::LayoutRaster(const LayoutBytes &layout,
                           Picture *const (&pictures)[LayoutGeometry::CodeCount], int scale,
                           std::optional<QRgb> background, const std::vector<QRgb> &drawnOver)
    : m_scale(scale), m_layout(layout)
{
    Q_ASSERT(scale >= 1 && scale <= MaxScale);

    // Slots share their pictures, so each distinct picture in use becomes one
    // tile; only codes that occur count for the key colour.
    bool codeUsed[LayoutGeometry::CodeCount] = {};
    for (std::uint8_t code : layout)
        codeUsed[code] = true;

    QHash<const Picture *, int> faceIndex;
    std::vector<Face> faces;
    bool uncovered = false;
    QSet<QRgb> visible;
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
        const Picture *picture = pictures[code];
        if (picture && picture->isEmpty())
            picture = nullptr;
        auto found = faceIndex.constFind(picture);
        if (found == faceIndex.constEnd()) {
            found = faceIndex.insert(picture, int(faces.size()));
            faces.push_back(faceOf(picture));
        }
        m_tileOfCode[code] = *found;
        if (!codeUsed[code])
            continue;
        const Face &face = faces[*found];
        uncovered = uncovered || !face.covers;
        for (int y = 0; y < face.image.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(face.image.constScanLine(y));
            for (int x = 0; x < face.image.width(); ++x)
                visible.insert(line[x] & 0xFFFFFF);
        }
    }

    for (QRgb colour : drawnOver)
        visible.insert(colour & 0xFFFFFF);
    if (!background && uncovered)
        m_key = unusedColour(visible);
    const QRgb fill = background ? *background : m_key.value_or(0);

    // Each tile is kept scaled already, so that a row is one copy per tile.
    const int rowBytes = LayoutGeometry::TileSide * scale * 3;
    m_tiles.reserve(faces.size());
    for (const Face &face : faces) {
        std::vector<unsigned char> tile(std::size_t(rowBytes) * LayoutGeometry::TileSide);
        for (int y = 0; y < LayoutGeometry::TileSide; ++y) {
            unsigned char *out = tile.data() + std::size_t(y) * rowBytes;
            for (int x = 0; x < LayoutGeometry::TileSide; ++x) {
                const bool shown = y < face.image.height() && x < face.image.width();
                const QRgb pixel = shown ? face.image.pixel(x, y) : fill;
                for (int copy = 0; copy < scale; ++copy) {
                    *out++ = qRed(pixel);
                    *out++ = qGreen(pixel);
                    *out++ = qBlue(pixel);
                }
            }
        }
        m_tiles.push_back(std::move(tile));
    }
}

void LayoutRaster::sourceRow(int y, unsigned char *rgb) const
{
    const int tileRow = y / LayoutGeometry::TileSide;
    const std::size_t rowBytes = std::size_t(LayoutGeometry::TileSide) * m_scale * 3;
    const std::size_t offset = std::size_t(y % LayoutGeometry::TileSide) * rowBytes;
    const std::uint8_t *codes = m_layout.data() + tileRow * LayoutGeometry::Columns;
    for (int column = 0; column < LayoutGeometry::Columns; ++column, rgb += rowBytes)
        std::memcpy(rgb, m_tiles[m_tileOfCode[codes[column]]].data() + offset, rowBytes);
}
