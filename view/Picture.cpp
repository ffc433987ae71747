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
    if (!reader.read(&image) || image.isNull())
        throw Exception(
            QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(fileName));

    // Cells draw their pictures opaque, and this format is the fastest to draw.
    image.convertTo(QImage::Format_RGB32);
    m_image = image;
}
