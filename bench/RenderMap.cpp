// SPDX-License-Identifier: MIT
// Inputs of the render benchmark, and its one check.
//
//   q9render-map PICTURES_DIR OUT_DIR
//     writes OUT_DIR/every.bin, the layout in which tile i holds code i % 256,
//     and the same map for Tiled: OUT_DIR/tiles.png, one 24 × 24 tile per
//     picture (its top-left corner, as a tile cell shows it), and
//     OUT_DIR/map.tmx, 64 × 64 of them, with no tile where the code has no
//     picture.
//   q9render-map --same A.png B.png
//     prints "yes" when the two images have the same pixels (any pixel whose
//     alpha is 0 counts as the same transparent pixel), "no" otherwise.

#include "layout/LayoutFile.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <vector>

namespace {

bool same(const QString &a, const QString &b)
{
    // Renders at scale 4 decode to 150 MB, beyond Qt's default limit.
    QImageReader::setAllocationLimit(512);
    const QImage first = QImage(a).convertToFormat(QImage::Format_ARGB32);
    const QImage second = QImage(b).convertToFormat(QImage::Format_ARGB32);
    if (first.isNull() || first.size() != second.size())
        return false;
    for (int y = 0; y < first.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(first.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            if (p[x] != q[x] && (qAlpha(p[x]) != 0 || qAlpha(q[x]) != 0))
                return false;
        }
    }
    return true;
}

int writeMap(const QString &picturesDir, const QString &outDir)
{
    LayoutBytes layout{};
    for (int i = 0; i < LayoutSize; ++i)
        layout[i] = std::uint8_t(i % 256);
    QFile bin(outDir + QStringLiteral("/every.bin"));
    if (!bin.open(QIODevice::WriteOnly) ||
        bin.write(reinterpret_cast<const char *>(layout.data()), LayoutSize) != LayoutSize)
        return 1;
    bin.close();

    Picture *pictures[LayoutGeometry::CodeCount] = {};
    buildTilePictures(picturesDir + u'/', pictures);

    // One tile per distinct picture, in the order the codes first use them.
    QHash<const Picture *, int> tileOf;
    std::vector<const Picture *> tiles;
    for (const Picture *picture : pictures) {
        if (picture && !tileOf.contains(picture)) {
            tileOf.insert(picture, int(tiles.size()));
            tiles.push_back(picture);
        }
    }
    const int count = int(tiles.size());
    QImage tileset(24 * count, 24, QImage::Format_ARGB32);
    tileset.fill(Qt::transparent);
    {
        QPainter painter(&tileset);
        for (int t = 0; t < count; ++t)
            painter.drawImage(QPoint(24 * t, 0), tiles[t]->image(), QRect(0, 0, 24, 24));
    }
    if (!tileset.save(outDir + QStringLiteral("/tiles.png"), "png"))
        return 1;

    QFile tmx(outDir + QStringLiteral("/map.tmx"));
    if (!tmx.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    QTextStream out(&tmx);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\" "
           "width=\"64\" height=\"64\" tilewidth=\"24\" tileheight=\"24\" infinite=\"0\" "
           "nextlayerid=\"2\" nextobjectid=\"1\">\n"
        << " <tileset firstgid=\"1\" name=\"tiles\" tilewidth=\"24\" tileheight=\"24\" "
        << "tilecount=\"" << count << "\" columns=\"" << count << "\">\n"
        << "  <image source=\"tiles.png\" width=\"" << 24 * count << "\" height=\"24\"/>\n"
        << " </tileset>\n"
        << " <layer id=\"1\" name=\"layout\" width=\"64\" height=\"64\">\n"
        << "  <data encoding=\"csv\">\n";
    for (int i = 0; i < LayoutSize; ++i) {
        const Picture *picture = pictures[layout[i]];
        out << (picture ? tileOf.value(picture) + 1 : 0); // gid 0: no tile
        out << (i + 1 == LayoutSize ? "\n" : i % 64 == 63 ? ",\n" : ",");
    }
    out << "  </data>\n </layer>\n</map>\n";
    out.flush();
    return tmx.error() == QFile::NoError ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--same") {
        const bool equal = same(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        std::puts(equal ? "yes" : "no");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: q9render-map PICTURES_DIR OUT_DIR | --same A.png B.png\n");
        return 2;
    }
    return writeMap(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
}
