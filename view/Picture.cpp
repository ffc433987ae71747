#include "Picture.h"

#include "Exception.h"

#include <QFile>
#include <QImageReader>

namespace {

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

// Qt's bitmap reader takes a file that ends inside its pixel rows for a whole
// picture with the rest left blank. An uncompressed bitmap must hold all the
// rows that its header announces.
bool bitmapRowsComplete(QFile &file)
{
    const QByteArray header = file.peek(54);
    if (header.size() < 26 || !header.startsWith("BM"))
        return true; // the reader itself rejects what is no bitmap at all
    const quint32 dataOffset = readLittleEndian(header, 10, 4);
    const quint32 infoSize = readLittleEndian(header, 14, 4);
    qint64 width, height, bitsPerPixel, compression = 0;
    if (infoSize == 12) { // the old OS/2 header
        width = readLittleEndian(header, 18, 2);
        height = readLittleEndian(header, 20, 2);
        bitsPerPixel = readLittleEndian(header, 24, 2);
    } else {
        if (header.size() < 34)
            return true;
        width = static_cast<qint32>(readLittleEndian(header, 18, 4));
        height = static_cast<qint32>(readLittleEndian(header, 22, 4));
        bitsPerPixel = readLittleEndian(header, 28, 2);
        compression = readLittleEndian(header, 30, 4);
    }
    const bool uncompressed = compression == 0 || compression == 3; // plain rows or bit fields
    if (!uncompressed || width <= 0 || bitsPerPixel <= 0 || bitsPerPixel > 32)
        return true;
    const qint64 rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
    return file.size() >= static_cast<qint64>(dataOffset) + rowBytes * qAbs(height);
}

} // namespace

void Picture::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the picture file \"%1\".").arg(fileName));

    const QByteArray format = formatForExtension(fileName);
    if (format.isEmpty())
        throw Exception(
            QStringLiteral("The picture file \"%1\" is not of a known kind.").arg(fileName));

    // The extension alone decides the kind: a PNG named ".bmp" is no bitmap.
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!bitmapRowsComplete(file) || !reader.read(&image) || image.isNull())
        throw Exception(
            QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(fileName));

    // Cells draw their pictures opaque, and this format is the fastest to draw.
    image.convertTo(QImage::Format_RGB32);
    m_image = image;
}
