// SPDX-License-Identifier: MIT
// The picture load: any bytes as a tile's picture file. It loads, keeping at
// most the 24 x 24 pixels of a cell in the format the cells draw, the same
// on every load and the same as Qt's reader decodes over a cleared image
// (no pixel from memory that nothing wrote); or it is refused with one of
// the loader's messages.

#include "fuzz/FuzzQt.h"

#include "exception/Exception.h"
#include "tilepictures/Picture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <memory>

namespace {

const QString &picturePath()
{
    // A folder of this run's own; tmpfs (TMPDIR) keeps the writes cheap.
    static const auto folder = std::make_unique<QTemporaryDir>();
    static const QString path = folder->filePath(QStringLiteral("picture.bmp"));
    return path;
}

bool knownRefusal(const QString &message)
{
    const QString &path = picturePath();
    return message == QStringLiteral("The picture file \"%1\" holds no valid bitmap.").arg(path) ||
           message == QStringLiteral("The picture file \"%1\" is too large: it has more than 8192 "
                                     "x 8192 pixels.")
                          .arg(path);
}

// Pictures above this many pixels are not decoded a second time.
constexpr qint64 ComparedPixels = 1 << 20;

// What Qt's reader makes of bytes when it decodes over a cleared image of its
// own size and format, cut to a cell's corner and in the cells' format; null
// when it refuses them or they are too large to compare.
QImage clearedDecode(const QByteArray &bytes, bool *refused)
{
    *refused = false;
    const auto reader = [](QBuffer &buffer) {
        auto r = std::make_unique<QImageReader>(&buffer, "bmp");
        r->setAutoDetectImageFormat(false);
        r->setDecideFormatFromContent(false);
        return r;
    };
    QBuffer first;
    first.setData(bytes);
    first.open(QIODevice::ReadOnly);
    const QSize size = reader(first)->size();
    if (!size.isValid() || qint64(size.width()) * size.height() > ComparedPixels)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage probe;
    if (!reader(buffer)->read(&probe)) {
        *refused = true;
        return {};
    }
    QImage image(probe.size(), probe.format());
    image.fill(0);
    buffer.seek(0);
    if (!reader(buffer)->read(&image) || image.size() != probe.size())
        FuzzQt::broken("Qt's reader refused bytes that it had read before");
    return image.copy(QRect(0, 0, 24, 24) & image.rect()).convertToFormat(QImage::Format_RGB32);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzQt::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QFile file(picturePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        FuzzQt::broken("the input could not be written to a file");
    file.close();

    Picture first, second;
    try {
        first.LoadFromFile(picturePath());
    } catch (const Exception &error) {
        if (!knownRefusal(error.Message()))
            FuzzQt::broken(
                qPrintable(QStringLiteral("refused with an unknown message: ") + error.Message()));
        if (!first.isEmpty())
            FuzzQt::broken("a refused picture kept an image");
        return 0;
    }
    const QImage &image = first.image();
    if (image.isNull() || image.width() > 24 || image.height() > 24 ||
        image.format() != QImage::Format_RGB32)
        FuzzQt::broken("the picture keeps more than a cell's 24 x 24 pixels, or another format");
    second.LoadFromFile(picturePath());
    if (second.image() != image)
        FuzzQt::broken("two loads of one file gave different pictures");
    bool refused = false;
    const QImage reference =
        clearedDecode(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &refused);
    if (refused)
        FuzzQt::broken("the picture loaded, though Qt's reader refuses its bytes");
    if (!reference.isNull() && reference != image)
        FuzzQt::broken("the picture is not what Qt's reader decodes over a cleared image");
    return 0;
}
