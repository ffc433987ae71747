// SPDX-License-Identifier: MIT
// The bitmap check: any bytes as a picture file. What it passes, Qt's
// reader decodes into the image of the size and format that the check
// foretold, and for plain rows it writes every pixel: decoded over an image
// of all 0 bits and over one of all 1 bits, the two come out the same.

#include "fuzz/FuzzQt.h"

#include "tilepictures/BitmapCheck.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

namespace {

// Pictures above this many pixels are checked, not decoded: decoding them
// twice would slow the run down to a crawl.
constexpr qint64 DecodedPixels = 1 << 20;

QImage decodedOver(const QByteArray &bytes, QSize size, QImage::Format format, uint fill)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image(size, format);
    if (image.isNull())
        FuzzQt::broken("the image that the check foretold cannot be made");
    image.fill(fill);
    const uchar *const bits = image.constBits();
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    if (!reader.read(&image))
        FuzzQt::broken("the check passed a bitmap that Qt's reader refuses");
    if (image.constBits() != bits || image.size() != size || image.format() != format)
        FuzzQt::broken("Qt's reader decoded into another image than the check foretold");
    return image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzQt::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QSize imageSize;
    QImage::Format format = QImage::Format_Invalid;
    const BitmapCheck check = checkBitmap(buffer, &imageSize, &format);
    if (buffer.pos() != 0)
        FuzzQt::broken("the check moved the file");
    if (check == BitmapCheck::TooLarge || check == BitmapCheck::Invalid)
        return 0;

    const qint64 pixels = qint64(imageSize.width()) * imageSize.height();
    if (imageSize.isEmpty() || pixels > MaximumPicturePixels)
        FuzzQt::broken("the check passed a picture of no pixels or too many");
    if (pixels > DecodedPixels)
        return 0;
    const QImage zeros = decodedOver(bytes, imageSize, format, 0);
    const QImage ones = decodedOver(bytes, imageSize, format, 0xFFFFFFFF);
    // Run-length data may skip pixels on purpose; plain rows may not.
    const quint32 compression = size >= 34 && bytes.at(14) != 12
                                    ? quint32(quint8(bytes.at(30))) | quint8(bytes.at(31)) << 8 |
                                          quint8(bytes.at(32)) << 16 | quint8(bytes.at(33)) << 24
                                    : 0;
    const bool runLength = compression == 1 || compression == 2;
    // Byte by byte: every byte of a row is read from the file. (QImage's
    // own comparison looks colour indices up past the end of the table.)
    if (!runLength && std::memcmp(zeros.constBits(), ones.constBits(), zeros.sizeInBytes()) != 0)
        FuzzQt::broken("Qt's reader left pixels of a passed bitmap unwritten");
    return 0;
}
