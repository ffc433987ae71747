// SPDX-License-Identifier: MIT
#include "tests/render/RenderCheck.h"

#include "tests/support/Bytes.h"
#include "tilepictures/Picture.h"

#include <cstring>

namespace RenderCheck {

LayoutBytes everyCode()
{
    LayoutBytes layout{};
    for (int i = 0; i < LayoutSize; ++i)
        layout[i] = std::uint8_t(i % 256);
    return layout;
}

LayoutBytes layoutOf(const QByteArray &bytes)
{
    LayoutBytes layout{};
    // Longer input is cut at LayoutSize, and shorter input leaves the zeros from the
    // initialisation, so missing bytes read as code 0.
    std::memcpy(layout.data(), bytes.constData(), qMin<qsizetype>(bytes.size(), LayoutSize));
    return layout;
}

QImage decode(const QByteArray &png)
{
    QImage image;
    if (!image.loadFromData(png, "png"))
        return QImage();
    // One fixed 32-bit format lets firstMismatch read the scan lines as QRgb.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString firstMismatch(const QImage &image, const LayoutBytes &layout, const PictureTable &table,
                      int scale, std::optional<QRgb> background)
{
    const int side = 64 * 24 * scale;
    // A null image, as decode returns on failure, is reported here as size 0 x 0, before any scan
    // line is read.
    if (image.size() != QSize(side, side))
        return QStringLiteral("size %1 x %2").arg(image.width()).arg(image.height());
    for (int y = 0; y < side; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            // At scale 2, pixel (100, 50) lies in tile 50 / 48 * 64 + 100 / 48 = 66, at picture
            // pixel (2, 1).
            const int tile = y / (24 * scale) * 64 + x / (24 * scale);
            const int px = x / scale % 24, py = y / scale % 24;
            const Picture *picture = table[layout[tile]];
            const QImage *source = picture ? &picture->image() : nullptr;
            std::optional<QRgb> expected = background;
            // The picture's own alpha is overridden, so a covered pixel must be opaque.
            if (source && px < source->width() && py < source->height())
                expected = source->pixel(px, py) | 0xFF000000u;
            // Where transparency is expected only alpha counts; the colour beneath may be
            // anything.
            const bool ok = expected ? line[x] == *expected : qAlpha(line[x]) == 0;
            if (!ok)
                return QStringLiteral("pixel (%1, %2) of tile %3, code %4: %5, expected %6")
                    .arg(x)
                    .arg(y)
                    .arg(tile)
                    .arg(layout[tile])
                    .arg(line[x], 8, 16, QChar(u'0'))
                    .arg(expected ? QString::number(*expected, 16) : QStringLiteral("transparent"));
        }
    }
    return QString();
}

bool writePictureSet(const QString &folder, const QList<QSize> &sizes, QRgb firstColour)
{
    // The counter runs on across files, so colours stay distinct between pictures too, until 2^24
    // pixels wrap it.
    QRgb colour = firstColour;
    const QStringList &files = Fixtures::pictureFiles();
    for (int f = 0; f < files.size(); ++f) {
        QImage image(sizes.value(f, QSize(24, 24)), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, 0xFF000000u | (colour++ & 0xFFFFFF));
        // The first failed save ends the run and leaves the files already written in the folder.
        if (!image.save(folder + u'/' + files.at(f), "bmp"))
            return false;
    }
    return true;
}

} // namespace RenderCheck
