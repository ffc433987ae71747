// SPDX-License-Identifier: MIT
#include "tests/support/BitmapFixtures.h"

namespace BitmapFixtures {

namespace {

// The palette index of the picture's pixel at x, y.
int indexAt(int x, int y, int bits)
{
    // One bit a pixel has two colours only.
    return bits == 1 ? (x + y) % 2 : (x + 2 * y + 1) % PaletteSize;
}

// Indices 0 to 7 stay inside 0 to 255 in each channel and keep distinct reds even when cut to 5
// bits (5, 8, 11 up to 26). The 256-entry table that bitmap() writes after a 12-byte header goes
// far past that; there qRgb keeps the low 8 bits of each channel.
QRgb paletteColour(int index)
{
    return qRgb(40 + 25 * index, 230 - 20 * index, (index * 70 + 15) % 256);
}

// Little-endian, as bitmap files are; bits above the 16th are dropped, so a negative size must be
// masked or cast by the caller.
void put16(QByteArray &bytes, quint32 value)
{
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
}

void put32(QByteArray &bytes, quint32 value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// Overwrites four bytes in place, so they must exist already. The builders use it for the file
// size at offset 2, which is known only once everything is appended.
void patch32(QByteArray &bytes, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray rowBytes(const Form &form, int y)
{
    QByteArray row;
    const int bits = form.bits;
    if (bits == 1 || bits == 4) {
        const int perByte = 8 / bits;
        for (int x = 0; x < Width; x += perByte) {
            int byte = 0;
            for (int i = 0; i < perByte; ++i) {
                // Pixels past the width count as index 0, so the spare bits of the last byte are
                // clear. At 4 bits, row 0 has indices 1 to 5 and gives 0x12 0x34 0x50.
                const int index = x + i < Width ? indexAt(x + i, y, bits) : 0;
                // The leftmost pixel takes the highest bits: at 4 bits i = 0 shifts by 4 and i = 1
                // by 0.
                byte |= index << (8 - bits * (i + 1));
            }
            row += char(byte);
        }
    } else {
        for (int x = 0; x < Width; ++x) {
            const int index = indexAt(x, y, bits);
            const QRgb colour = paletteColour(index);
            if (bits == 8) {
                row += char(index);
            } else if (bits == 16) {
                // 5-6-5 in bit fields, 5-5-5 in plain rows.
                const quint32 value = form.compression == 3
                                          ? (qRed(colour) >> 3) << 11 | (qGreen(colour) >> 2) << 5 |
                                                qBlue(colour) >> 3
                                          : (qRed(colour) >> 3) << 10 | (qGreen(colour) >> 3) << 5 |
                                                qBlue(colour) >> 3;
                // Index 1 is (65, 210, 85): 5-6-5 gives 8, 52, 10, which is 0x468A; 5-5-5 gives 8,
                // 26, 10, which is 0x234A.
                put16(row, value);
            } else {
                row += char(qBlue(colour));
                row += char(qGreen(colour));
                row += char(qRed(colour));
                if (bits == 32)
                    row += char(0xFF);
            }
        }
    }
    // Rows fill whole groups of four bytes: the 5 pixels take 15 bytes at 24 bits and become 16,
    // while 20 bytes at 32 bits need no padding.
    while (row.size() % 4 != 0)
        row += '\0';
    return row;
}

QByteArray runLengthData(const Form &form)
{
    QByteArray data;
    const auto pixel = [&](int x, int y) {
        const int index = indexAt(x, y, form.bits);
        data += char(1);
        // A 4-bit run takes its first pixel from the high half of the byte, so index 5 is written
        // as 0x50.
        data += char(form.bits == 4 ? index << 4 : index);
    };
    for (int y = Height - 1; y >= 0; --y) {
        for (int x = 0; x < Width; ++x) {
            // The delta is escape 0, code 2, then 1 to the right and 0 rows on. The pixels left
            // out here and below must match the ones that expectedImage() shows as colour 0.
            if (form.rleGaps && y == 1 && x == 1) {
                // Skip pixel 1 of the middle row.
                data += QByteArray("\0\2\1\0", 4);
                continue;
            }
            if (form.rleGaps && y == 0 && x == 2)
                break; // the top row ends after two pixels
            pixel(x, y);
        }
        // Rows go out bottom first, so y 0, the top row, is the last one written.
        const bool last = y == 0;
        if (last && form.rleEndMarker)
            data += QByteArray("\0\1", 2);
        else
            data += QByteArray("\0\0", 2);
    }
    return data;
}

QByteArray bitmap(const Form &form)
{
    const int bits = form.bits;
    const bool indexed = bits <= 8;
    // The 12-byte header has no colour count: its table has 2^bits colours.
    const int colours = !indexed              ? 0
                        : form.infoSize == 12 ? 1 << bits
                        : bits == 1           ? 2
                                              : PaletteSize;
    const int entrySize = form.infoSize == 12 ? 3 : 4;
    const bool separateMasks = form.compression == 3 && form.infoSize < 108;

    QByteArray info;
    if (form.infoSize == 12) {
        put32(info, 12);
        put16(info, Width);
        // A negative height means rows from the top; in 16 bits -3 becomes 0xFFFD.
        put16(info, form.topDown ? quint32(-Height) & 0xFFFF : Height);
        put16(info, 1);
        put16(info, quint32(bits));
    } else {
        put32(info, quint32(form.infoSize));
        put32(info, Width);
        put32(info, form.topDown ? quint32(-Height) : quint32(Height));
        put16(info, 1);
        put16(info, quint32(bits));
        put32(info, quint32(form.compression));
        put32(info, 0);
        put32(info, 2835);
        put32(info, 2835);
        put32(info, quint32(colours));
        put32(info, 0);
        // Larger headers carry the masks (and an alpha mask) themselves.
        const quint32 masks[4] = {bits == 16 ? 0xF800u : 0x00FF0000u,
                                  bits == 16 ? 0x07E0u : 0x0000FF00u,
                                  bits == 16 ? 0x001Fu : 0x000000FFu, 0};
        if (form.infoSize >= 52) {
            // The header's own size limits the masks: 52 bytes have room for three after the first
            // 40, 56 for the fourth too.
            for (int i = 0; i < 4 && info.size() + 4 <= form.infoSize; ++i)
                put32(info, masks[i]);
        }
        // Fills the header up to the size it announces: none for 40 bytes, 68 for 124, where the
        // fields and masks take 56.
        info += QByteArray(form.infoSize - info.size(), '\0');
    }
    if (separateMasks) {
        put32(info, bits == 16 ? 0xF800 : 0x00FF0000);
        put32(info, bits == 16 ? 0x07E0 : 0x0000FF00);
        put32(info, bits == 16 ? 0x001F : 0x000000FF);
    }
    for (int i = 0; i < colours; ++i) {
        const QRgb colour = paletteColour(i);
        info += char(qBlue(colour));
        info += char(qGreen(colour));
        info += char(qRed(colour));
        if (entrySize == 4)
            info += '\0';
    }

    QByteArray pixels;
    // Run-length data ignores topDown and is bottom row first in either case.
    if (form.compression == 1 || form.compression == 2) {
        pixels = runLengthData(form);
    } else {
        for (int i = 0; i < Height; ++i)
            pixels += rowBytes(form, form.topDown ? i : Height - 1 - i);
    }

    // Masks and colour table are part of info by now. A 40-byte header with 8 colours ends at 14 +
    // 40 + 32 = 86.
    const int tableEnd = 14 + int(info.size());
    QByteArray bytes("BM");
    put32(bytes, 0);
    put32(bytes, 0);
    const qint64 rowsAt = tableEnd + qMax(form.gap, 0);
    // An explicit dataOffset wins over the gap. A negative gap changes only the number written:
    // with a table end of 86 and a gap of -4 it says 82, while the rows still start at 86.
    put32(bytes, quint32(form.dataOffset >= 0 ? form.dataOffset
                                              : (form.gap < 0 ? tableEnd + form.gap : rowsAt)));
    bytes += info;
    bytes += QByteArray(qMax(form.gap, 0), '\x5A');
    bytes += pixels;
    // Cutting comes before the size is patched, so the size field agrees with the shortened file,
    // while the data offset stays as computed for the whole one. At least 6 bytes must remain for
    // the patch.
    bytes.chop(form.cut);
    patch32(bytes, 2, quint32(bytes.size()));
    return bytes;
}

QImage expectedImage(const Form &form)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            int index = indexAt(x, y, form.bits);
            const bool runLength = form.compression == 1 || form.compression == 2;
            if (runLength && form.rleGaps && ((y == 1 && x == 1) || (y == 0 && x >= 2)))
                index = 0;
            QRgb colour = paletteColour(index);
            if (form.bits == 16) {
                // Qt widens 5 and 6 bits by shifting alone.
                const int greenBits = form.compression == 3 ? 2 : 3;
                // Index 2 is (90, 190, 155) and becomes (88, 188, 152) from 5-6-5, but (88, 184,
                // 152) from 5-5-5, where green loses a third bit.
                colour = qRgb(qRed(colour) >> 3 << 3, qGreen(colour) >> greenBits << greenBits,
                              qBlue(colour) >> 3 << 3);
            }
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

QByteArray shortHeader()
{
    QByteArray bytes("BM");
    put32(bytes, 27);
    put32(bytes, 0);
    // The offset of the single byte 0x55 that ends the file: 14 bytes of file header and 12 of
    // info come before it.
    put32(bytes, 26);
    put32(bytes, 0); // info size
    put16(bytes, 24);
    put16(bytes, 24);
    put16(bytes, 1);
    put16(bytes, 24);
    return bytes + '\x55';
}

QByteArray oldLayoutInfoSize(quint32 infoSize)
{
    QByteArray bytes("BM");
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 14 + infoSize);
    put32(bytes, infoSize);
    put16(bytes, 24);
    put16(bytes, quint32(-24) & 0xFFFF);
    put16(bytes, 1);
    put16(bytes, 24);
    // 26 bytes are written so far, so infoSize must be at least 12 for the row to start at the
    // offset given above. A size of 40 adds 28 zeros.
    bytes += QByteArray(int(14 + infoSize) - bytes.size(), '\0');
    bytes += QByteArray(24 * 3, '\x33');
    patch32(bytes, 2, quint32(bytes.size()));
    return bytes;
}

QByteArray offsetInTable(bool masks)
{
    const int bits = masks ? 32 : 8;
    const int tableEnd = masks ? 14 + 40 + 12 : 14 + 40 + 256 * 4;
    const int rowBytes = 24 * bits / 8;
    QByteArray bytes("BM");
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 14 + 40); // the offset: just after the info header
    put32(bytes, 40);
    put32(bytes, 24);
    put32(bytes, 24);
    put16(bytes, 1);
    put16(bytes, quint32(bits));
    put32(bytes, masks ? 3 : 0);
    put32(bytes, quint32(rowBytes * 24));
    put32(bytes, 2835);
    put32(bytes, 2835);
    put32(bytes, 0); // 256 colours for 8 bits
    put32(bytes, 0);
    if (masks) {
        put32(bytes, 0x00FF0000);
        put32(bytes, 0x0000FF00);
        put32(bytes, 0x000000FF);
    } else {
        for (int i = 0; i < 256; ++i)
            put32(bytes, quint32(i * 0x010101));
    }
    // All rows counted from the offset, and at least a few rows after the
    // table, so that Qt finds the table whole; but not all of them.
    const int size = qMax(14 + 40 + rowBytes * 24, tableEnd + rowBytes * 4 + 4);
    Q_ASSERT(size < tableEnd + rowBytes * 24);
    bytes += QByteArray(size - int(bytes.size()), '\x44');
    patch32(bytes, 2, quint32(bytes.size()));
    return bytes;
}

QByteArray runLengthEndingEarly()
{
    QByteArray bytes("BM");
    put32(bytes, 0);
    put32(bytes, 0);
    put32(bytes, 14 + 40 + 2 * 4);
    put32(bytes, 40);
    put32(bytes, 24);
    put32(bytes, 24);
    put16(bytes, 1);
    put16(bytes, 8);
    put32(bytes, 1); // run-length, 8 bits
    put32(bytes, 0);
    put32(bytes, 2835);
    put32(bytes, 2835);
    put32(bytes, 2); // two colours
    put32(bytes, 0);
    // Stored low byte first, an entry reads blue, green, red, zero, so colour 0 is red and colour
    // 1 is blue.
    put32(bytes, 0x00FF0000);
    put32(bytes, 0x000000FF);
    bytes += QByteArray("\x18\x01\0\0", 4); // one row of colour 1, end of line
    patch32(bytes, 2, quint32(bytes.size()));
    return bytes;
}

} // namespace BitmapFixtures
