// SPDX-License-Identifier: MIT
#include "Picture.h"

#include "Exception.h"
#include "TileFace.h"

#include <QFile>
#include <QImageReader>
#include <QtNumeric>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most pixels that a picture may have: 8192 x 8192. Qt decodes the whole
// picture, at up to 4 bytes a pixel, before the cell's corner is cut from it,
// so this bounds the memory that one load takes for a moment (256 MiB).
constexpr qint64 MaximumSide = 8192;
constexpr qint64 MaximumPixels = MaximumSide * MaximumSide;
constexpr int DecodeLimitMiB = int(MaximumPixels * 4 / (1024 * 1024));

// The image kinds that a picture file may hold, by file name extension.
QByteArray formatForExtension(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension == u"bmp")
        return QByteArrayLiteral("bmp");
    return QByteArray();
}

quint32 readLittleEndian(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(offset + i));
    return value;
}

enum class HeaderCheck { Passed, Invalid, TooLarge };

// What the bitmap header announces, checked before Qt's reader sees it. Qt's
// reader takes a file that ends inside its pixel rows for a whole picture
// with the rest left blank, so an uncompressed bitmap must hold all the rows
// that its header announces. A picture with more pixels than MaximumPixels is
// refused before anything is decoded. The products are checked: a header may
// announce sizes whose product overflows 64 bits.
HeaderCheck checkBitmapHeader(QFile &file)
{
    const QByteArray header = file.peek(54);
    if (header.size() < 26 || !header.startsWith("BM"))
        return HeaderCheck::Passed; // the reader itself rejects what is no bitmap at all
    const quint32 dataOffset = readLittleEndian(header, 10, 4);
    const quint32 infoSize = readLittleEndian(header, 14, 4);
    qint64 width, height, bitsPerPixel, compression = 0;
    if (infoSize == 12) { // the old OS/2 header
        width = readLittleEndian(header, 18, 2);
        height = readLittleEndian(header, 20, 2);
        bitsPerPixel = readLittleEndian(header, 24, 2);
    } else {
        if (header.size() < 34)
            return HeaderCheck::Passed;
        width = static_cast<qint32>(readLittleEndian(header, 18, 4));
        height = static_cast<qint32>(readLittleEndian(header, 22, 4));
        bitsPerPixel = readLittleEndian(header, 28, 2);
        compression = readLittleEndian(header, 30, 4);
    }
    if (width <= 0 || height == 0)
        return HeaderCheck::Passed; // no picture at all: the reader refuses it
    height = qAbs(height);          // a negative height marks rows from the top down

    const bool uncompressed = compression == 0 || compression == 3; // plain rows or bit fields
    if (uncompressed && bitsPerPixel > 0 && bitsPerPixel <= 32) {
        // All factors are below 2^32, so the row's size cannot overflow.
        const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        qint64 pixelBytes = 0, end = 0;
        // Rows that would not fit in 64 bits cannot be in any file.
        if (qMulOverflow(rowBytes, height, &pixelBytes) ||
            qAddOverflow(pixelBytes, qint64(dataOffset), &end) || file.size() < end)
            return HeaderCheck::Invalid;
    }

    qint64 pixels = 0;
    if (qMulOverflow(width, height, &pixels) || pixels > MaximumPixels)
        return HeaderCheck::TooLarge;
    return HeaderCheck::Passed;
}

// Opens fileName for reading without waiting: only a plain file is taken, as
// a named pipe, a device or a socket could hold the open or the read forever.
// What the name is, is asked before the open, so that no device is opened (an
// open alone can act on one); the open itself does not wait either, and what
// it opened is checked again, in case the name was replaced in between.
bool openPlainFile(QFile &file, const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

// Qt's limit on what its readers may decode, raised for one read and put
// back afterwards.
class DecodeLimit
{
public:
    explicit DecodeLimit(int mib) : m_saved(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(mib);
    }
    ~DecodeLimit() { QImageReader::setAllocationLimit(m_saved); }
    DecodeLimit(const DecodeLimit &) = delete;
    DecodeLimit &operator=(const DecodeLimit &) = delete;

private:
    int m_saved;
};

} // namespace

void Picture::LoadFromFile(const QString &fileName)
{
    QFile file;
    if (!openPlainFile(file, fileName))
        throw Exception(QStringLiteral("Cannot open the picture file \"%1\".").arg(fileName));

    const QByteArray format = formatForExtension(fileName);
    if (format.isEmpty())
        throw Exception(
            QStringLiteral("The picture file \"%1\" is not of a known kind.").arg(fileName));

    const QString invalid = QStringLiteral("The picture file \"%1\" holds no valid bitmap.");
    switch (checkBitmapHeader(file)) {
    case HeaderCheck::Invalid:
        throw Exception(invalid.arg(fileName));
    case HeaderCheck::TooLarge:
        throw Exception(
            QStringLiteral("The picture file \"%1\" is too large: it has more than %2 x %2 pixels.")
                .arg(fileName)
                .arg(MaximumSide));
    case HeaderCheck::Passed:
        break;
    }

    // The extension alone decides the kind: a PNG named ".bmp" is no bitmap.
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage image;
    {
        const DecodeLimit limit(DecodeLimitMiB);
        if (!reader.read(&image) || image.isNull())
            throw Exception(invalid.arg(fileName));
    }

    // A tile shows no more than its own square from the picture's top-left
    // corner; the rest is let go at once, so that large pictures cost no
    // more than small ones once loaded.
    m_image = TileFace::of(image);
}
