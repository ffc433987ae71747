// SPDX-License-Identifier: MIT
#include "tilepictures/BitmapCheck.h"

#include <QIODevice>
#include <QtNumeric>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace {

// Little-endian fields as Qt's reader takes them (QDataStream, signed
// where its header structure is).
qint32 read32(const QByteArray &bytes, int offset)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(offset + i));
    return static_cast<qint32>(value);
}

qint16 read16(const QByteArray &bytes, int offset)
{
    return static_cast<qint16>(static_cast<quint8>(bytes.at(offset)) |
                               static_cast<quint8>(bytes.at(offset + 1)) << 8);
}

constexpr int FileHeaderSize = 14;

// Whether run-length data, read from where the file stands, reaches its end
// marker (or its last row's end of line) before the file ends, each byte
// taken exactly as Qt 6.4's reader takes it: runs are cut at the end of its
// first row, which changes how many bytes absolute runs take. Qt leaves the
// rest of the picture as its memory was, and reads a missing byte as
// whatever its variable held, when the data ends early.
bool runLengthReachesEnd(QIODevice &file, qint64 width, qint64 height, int bits)
{
    const qint64 bytesPerLine = (width + 3) / 4 * 4; // Qt decodes into 8 bits a pixel
    qint64 p = (height - 1) * bytesPerLine;
    const qint64 endOfFirstRow = p + width;
    qint64 x = 0, y = 0;
    const auto next = [&file](quint8 &byte) {
        char c;
        if (!file.getChar(&c))
            return false;
        byte = static_cast<quint8>(c);
        return true;
    };
    const auto skip = [&file](qint64 count) {
        for (; count > 0; --count) {
            if (!file.getChar(nullptr))
                return false;
        }
        return true;
    };
    quint8 b;
    while (y < height) {
        if (!next(b))
            return false;
        if (b != 0) { // a run of one value (two values of 4 bits)
            const qint64 count = qMin<qint64>(b, endOfFirstRow - p);
            if (!skip(1))
                return false;
            x += count;
            p += count;
            continue;
        }
        if (!next(b))
            return false;
        if (b == 1)
            return true; // end of the bitmap
        if (b == 0) {    // end of the line
            x = 0;
            ++y;
            p = (height - y - 1) * bytesPerLine;
        } else if (b == 2) { // a jump
            quint8 dx, dy;
            if (!next(dx) || !next(dy))
                return false;
            x += dx;
            y += dy;
            if (x >= width)
                x = width - 1;
            if (y >= height)
                y = height - 1;
            p = (height - y - 1) * bytesPerLine + x;
        } else { // b values as they stand, padded to an even number of bytes
            const qint64 count = qMin<qint64>(b, endOfFirstRow - p);
            const qint64 bytes = bits == 8 ? count : (count + 1) / 2;
            const bool padded = bits == 8 ? count % 2 == 1 : (((count & 3) + 1) & 2) == 2;
            if (!skip(bytes + (padded ? 1 : 0)))
                return false;
            x += count;
            p += count;
        }
    }
    return true;
}

} // namespace

bool bitmapCheckMirrors(const char *qtVersion)
{
    return qtVersion && std::strcmp(qtVersion, BitmapCheckQtVersion) == 0;
}

// Qt 6.4's reader (qbmphandler.cpp) trusts what it reads: it decodes a file
// that ends inside its rows, or run-length data that ends early, into a
// picture with the rest left as its memory was, and reads any info size
// that is not one of the Windows headers' as the 12-byte header, with 16-bit
// sizes. So every field is read here as it reads it, from where it reads
// it: the info header's own size tells where the masks and the colour table
// begin, and the rows begin at the data offset only when that lies beyond
// them. What it would refuse is refused here too.
BitmapCheck checkBitmap(QIODevice &file, QSize *size, QImage::Format *format)
{
    const qint64 fileSize = file.size();
    const QByteArray header = file.peek(FileHeaderSize + 124);
    if (header.size() < FileHeaderSize + 4 || !header.startsWith("BM"))
        return BitmapCheck::Invalid;
    const qint32 dataOffset = read32(header, 10);
    const qint32 infoSize = read32(header, 14);
    // 12: the OS/2 header; 40: Windows; 64: OS/2 2, read as its first 40
    // bytes; 108 and 124: Windows 4 and 5, with the masks in the header.
    // Qt reads any other size as the 12-byte header, which such a file does
    // not hold (the 52- and 56-byte Windows headers among them).
    const bool old = infoSize == 12;
    if (!old && infoSize != 40 && infoSize != 64 && infoSize != 108 && infoSize != 124)
        return BitmapCheck::Invalid;
    const int fieldsEnd = FileHeaderSize + (old ? 12 : infoSize >= 108 ? infoSize : 40);
    // Qt also refuses a file that ends with its header.
    if (header.size() < fieldsEnd || fileSize <= fieldsEnd)
        return BitmapCheck::Invalid;

    qint64 width, height;
    int planes, bits, compression = 0;
    qint64 colours = 0;
    quint32 masks[4] = {};
    if (old) {
        width = read16(header, 18);
        height = read16(header, 20);
        planes = read16(header, 22);
        bits = read16(header, 24);
    } else {
        width = read32(header, 18);
        height = read32(header, 22);
        planes = read16(header, 26);
        bits = read16(header, 28);
        compression = read32(header, 30);
        colours = read32(header, 46);
        if (infoSize >= 108) {
            for (int i = 0; i < 4; ++i)
                masks[i] = quint32(read32(header, 54 + 4 * i));
        }
    }
    const bool bitFields = compression == 3;
    const bool plain = compression == 0 || bitFields;
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        planes != 1 ||
        !(compression == 0 || (bits == 8 && compression == 1) || (bits == 4 && compression == 2) ||
          ((bits == 16 || bits == 32) && bitFields)) ||
        width <= 0 || height == 0)
        return BitmapCheck::Invalid;
    height = qAbs(height); // a negative height marks rows from the top down

    // The colour table, or the three masks after a short header, come
    // right after the info header; Qt starts the rows after them, or at the
    // data offset when that lies further on.
    const bool indexed = bits <= 8;
    if (indexed) {
        colours = colours != 0 ? colours : 1 << bits;
        if (colours < 1 || colours > 256)
            return BitmapCheck::Invalid;
    } else {
        colours = 0;
    }
    const qint64 maskBytes = bitFields && infoSize < 108 ? 12 : 0;
    const qint64 tableEnd = FileHeaderSize + infoSize + maskBytes + colours * (old ? 3 : 4);
    // Qt reads the masks, and refuses a table that reaches the file's end.
    if (fileSize < tableEnd || (colours > 0 && fileSize == tableEnd))
        return BitmapCheck::Invalid;
    const qint64 rowsStart = dataOffset > tableEnd ? dataOffset : tableEnd;

    // All factors are below 2^32, so the row's size cannot overflow.
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    if (plain) {
        qint64 pixelBytes = 0, end = 0;
        // Rows that would not fit in 64 bits cannot be in any file.
        if (qMulOverflow(rowBytes, height, &pixelBytes) ||
            qAddOverflow(pixelBytes, rowsStart, &end) || fileSize < end)
            return BitmapCheck::Invalid;
    }

    // A picture with more pixels than MaximumPicturePixels is refused before
    // anything is decoded. The products are checked: a header may announce
    // sizes whose product overflows 64 bits.
    qint64 pixels = 0;
    if (qMulOverflow(width, height, &pixels) || pixels > MaximumPicturePixels)
        return BitmapCheck::TooLarge;
    // Qt works out a row's bits in an int.
    if (width * bits + 31 > std::numeric_limits<int>::max())
        return BitmapCheck::Invalid;

    if (maskBytes != 0) {
        const QByteArray more = file.peek(tableEnd);
        if (more.size() < tableEnd)
            return BitmapCheck::Invalid;
        for (int i = 0; i < 3; ++i)
            masks[i] = quint32(read32(more, FileHeaderSize + infoSize + 4 * i));
        masks[3] = 0;
    }
    // Qt refuses a mask of all 32 bits.
    if (bitFields && std::find(std::begin(masks), std::end(masks), 0xFFFFFFFFu) != std::end(masks))
        return BitmapCheck::Invalid;

    if (!plain) {
        const qint64 start = file.pos();
        const bool ended = file.seek(rowsStart) && runLengthReachesEnd(file, width, height, bits);
        if (!file.seek(start) || !ended)
            return BitmapCheck::Invalid;
    }

    const quint32 alpha = masks[3];
    const bool transparent =
        (bitFields || (compression == 0 && bits == 32 && alpha == 0xFF000000)) && alpha != 0;
    *size = QSize(int(width), int(height));
    *format = bits == 1     ? QImage::Format_Mono
              : indexed     ? QImage::Format_Indexed8
              : transparent ? QImage::Format_ARGB32
                            : QImage::Format_RGB32;
    return BitmapCheck::Whole;
}
