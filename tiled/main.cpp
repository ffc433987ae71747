// SPDX-License-Identifier: MIT
// q9tileset: makes the tileset of Tiled's extension for layouts at build time,
// from the editor's own pictures, drawn by the renderer q9layout render uses: a
// PNG of the 256 codes, 16 to a row, and the .tsx that names every tile with
// the picker's label.
//
//   q9tileset PICTURES_DIR OUT_DIR      writes OUT_DIR/q9layout-codes.{png,tsx}

#include "exception/Exception.h"
#include "layout/LayoutFile.h"
#include "render/LayoutRaster.h"
#include "render/PngEncoder.h"
#include "tilepictures/PictureTable.h"

#include "catalogue/ObjectLabels.h"
#include "fileservice/FileWrite.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamWriter>

#include <cstdio>
#include <iterator>
#include <string_view>
#include <vector>

namespace {

// The tileset's codes, 16 to a row, and its picture's width and height.
constexpr int TilesetColumns = 16;
constexpr int TilesetSide = TilesetColumns * LayoutGeometry::TileSide;
const QString TilesetName = QStringLiteral("q9layout codes");
const QString ImageName = QStringLiteral("q9layout-codes.png");

// The picker's label of a code; a code past its entries has none and is
// named by its number as the labels begin, so that every tile says its code.
QString labelOf(int code)
{
    if (code < ObjectLabels::pickerCount()) {
        const std::string_view label = ObjectLabels::picker(code);
        return QString::fromUtf8(label.data(), qsizetype(label.size()));
    }
    return QString::number(code, 16).toUpper();
}

bool fail(const QString &what)
{
    std::fprintf(stderr, "q9tileset: %s\n", what.toLocal8Bit().constData());
    return false;
}

// Puts bytes in the file at path as every file of ours is written.
bool put(const QString &path, const QByteArray &bytes)
{
    const WriteResult written = writeFile(QFile::encodeName(path).toStdString(),
                                          std::string_view(bytes.constData(), bytes.size()));
    return written.ok() ||
           fail(path + QStringLiteral(": ") + QString::fromStdString(written.reason()));
}

// The codes in 16 rows of 16 at the top left of a layout, drawn as render
// draws them, and only that corner kept: each tile the very pixels of the
// editor's cell, code 0 and uncovered pixels transparent.
bool writeImage(Picture *const (&pictures)[LayoutGeometry::CodeCount], const QString &path)
{
    LayoutBytes layout{};
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code)
        layout[(code / TilesetColumns) * LayoutGeometry::Columns + code % TilesetColumns] =
            std::uint8_t(code);
    const LayoutRaster raster(layout, pictures, 1, std::nullopt);
    PngEncoder encoder(TilesetSide, TilesetSide, 1);
    encoder.setTransparentKey(raster.transparentKey());
    encoder.setThreadCount(1);

    QByteArray png;
    QBuffer file(&png);
    file.open(QIODevice::WriteOnly);
    const bool written = encoder.write(&file, [&raster](int y, unsigned char *rgb) {
        std::vector<unsigned char> row(std::size_t(raster.side()) * 3);
        raster.sourceRow(y, row.data());
        std::copy(row.begin(), row.begin() + TilesetSide * 3, rgb);
    });
    if (!written)
        return fail(path + QStringLiteral(": the picture could not be encoded"));
    return put(path, png);
}

bool writeTileset(const QString &path)
{
    QByteArray tsx;
    QXmlStreamWriter xml(&tsx);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("tileset"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.8"));
    xml.writeAttribute(QStringLiteral("name"), TilesetName);
    xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(LayoutGeometry::TileSide));
    xml.writeAttribute(QStringLiteral("tileheight"), QString::number(LayoutGeometry::TileSide));
    xml.writeAttribute(QStringLiteral("tilecount"), QString::number(LayoutGeometry::CodeCount));
    xml.writeAttribute(QStringLiteral("columns"), QString::number(TilesetColumns));
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("source"), ImageName);
    xml.writeAttribute(QStringLiteral("width"), QString::number(TilesetSide));
    xml.writeAttribute(QStringLiteral("height"), QString::number(TilesetSide));
    xml.writeEndElement();
    // Tiled 1.8 gives a tile a type and no name; the type is what its
    // properties show of the selected tile.
    for (int code = 0; code < LayoutGeometry::CodeCount; ++code) {
        xml.writeEmptyElement(QStringLiteral("tile"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(code));
        xml.writeAttribute(QStringLiteral("type"), labelOf(code));
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    if (xml.hasError())
        return fail(path + QStringLiteral(": the tileset could not be written out"));
    return put(path, tsx);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: q9tileset PICTURES_DIR OUT_DIR\n", stderr);
        return 2;
    }
    const QString pictureFolder = QString::fromLocal8Bit(argv[1]) + u'/';
    const QString out = QString::fromLocal8Bit(argv[2]) + u'/';
    Picture *pictures[LayoutGeometry::CodeCount] = {};
    try {
        buildTilePictures(pictureFolder, pictures);
    } catch (const Exception &error) {
        fail(error.Message());
        return 2;
    }
    const bool ok = writeImage(pictures, out + ImageName) &&
                    writeTileset(out + QStringLiteral("q9layout-codes.tsx"));
    return ok ? 0 : 2;
}
