// The picture load: any bytes as a tile's picture file. It loads, keeping at
// most the 24 x 24 pixels of a cell in the format the cells draw, the same
// on every load; or it is refused with one of the loader's messages.

#include "FuzzQt.h"

#include <Exception.h>
#include <Picture.h>

#include <QDir>
#include <QFile>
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzQt::silenceQt();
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
    return 0;
}
