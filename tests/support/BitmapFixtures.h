// SPDX-License-Identifier: MIT
#pragma once

// Bitmap files written byte by byte, in every form that the picture loader
// reads and in the damaged forms that it must refuse. Each encodes one small
// picture of known colours, so that a test can compare every pixel that a
// load gives.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

namespace BitmapFixtures {

// The picture: Width x Height pixels, each an index into its palette.
constexpr int Width = 5;
constexpr int Height = 3;
constexpr int PaletteSize = 8;

// How the picture is written.
struct Form
{
    int infoSize = 40;
    int bits = 24;
    // 0 plain rows, 1 run-length 8 bits, 2 run-length 4 bits, 3 bit fields.
    int compression = 0;
    bool topDown = false;
    // Bytes between the colour table (or masks) and the rows; a negative
    // gap names a data offset of -gap bytes before the table's end.
    int gap = 0;
    // The data offset as written, instead of where the rows are, when set.
    qint64 dataOffset = -1;
    // The run-length forms: skip pixels with a delta and end the top row
    // early, so that some pixels are never written.
    bool rleGaps = false;
    // The run-length forms: end with the end-of-bitmap marker; without it
    // the last row ends with an end of line.
    bool rleEndMarker = true;
    // Bytes cut from the end of the file.
    int cut = 0;
};

// The pixels of row y (from the top) as the file holds them.
QByteArray rowBytes(const Form &form, int y);

// Run-length rows, bottom row first, each pixel a run of its own.
QByteArray runLengthData(const Form &form);

// The picture written as form says, byte by byte.
QByteArray bitmap(const Form &form);

// The picture as a load must give it, in the loader's format. Pixels that the
// run-length gaps leave out show colour 0.
QImage expectedImage(const Form &form);

// The four ways in which a damaged bitmap passed a check that did not read
// the header as Qt's reader does, each announcing 24 x 24 pixels that the
// file does not hold.

// A file of 27 bytes, its info size 0: Qt reads it as the 12-byte header,
// with 16-bit sizes, and finds no rows at all.
QByteArray shortHeader();

// An info size that Qt reads as the 12-byte header: 16-bit sizes at 18 and
// 20 (24 x 24 rows from the top), though the rest of the header is as long
// as it says. The rows hold one row of pixels.
QByteArray oldLayoutInfoSize(quint32 infoSize);

// 24 x 24 pixels whose data offset lies inside the colour table (8 bits a
// pixel) or the bit masks (32 bits a pixel): counted from the offset, the
// file holds every row; Qt reads them from the table's end, and they end
// early.
QByteArray offsetInTable(bool masks);

// 24 x 24 run-length coded pixels whose data ends after the first row,
// without the end-of-bitmap marker.
QByteArray runLengthEndingEarly();

} // namespace BitmapFixtures
