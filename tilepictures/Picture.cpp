// SPDX-License-Identifier: MIT
#include "tilepictures/Picture.h"

#include "exception/Exception.h"
#include "tilepictures/BitmapCheck.h"
#include "tilepictures/TileFace.h"

#include <QFile>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Qt decodes the whole picture, at up to 4 bytes a pixel, before the cell's
// corner is cut from it: the most pixels that the check lets through bound
// the memory that one load takes for a moment (256 MiB).
constexpr int DecodeLimitMiB = int(MaximumPicturePixels * 4 / (1024 * 1024));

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

namespace {

// Opens fileName for reading without waiting: only a plain file is taken, as
// a named pipe, a device or a socket could hold the open or the read forever.
// What the name is, is asked before the open, so that no device is opened (an
// open alone can act on one); the open itself does not wait either, and what
// it opened is checked again, in case the name was replaced in between.
bool openPlainFile(QFile &file, const QByteArray &path)
{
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
    loadFromPath(QFile::encodeName(fileName));
}

void Picture::loadFromPath(const QByteArray &path)
{
    // For the messages only: a name that is no text shows U+FFFD there.
    const QString fileName = QFile::decodeName(path);
    QFile file;
    if (!openPlainFile(file, path))
        throw Exception(QStringLiteral("Cannot open the picture file \"%1\".").arg(fileName));

    const QByteArray format = formatForExtension(fileName);
    if (format.isEmpty())
        throw Exception(
            QStringLiteral("The picture file \"%1\" is not of a known kind.").arg(fileName));

    const QString invalid = QStringLiteral("The picture file \"%1\" holds no valid bitmap.");
    QSize size;
    QImage::Format imageFormat = QImage::Format_Invalid;
    switch (checkBitmap(file, &size, &imageFormat)) {
    case BitmapCheck::Invalid:
        throw Exception(invalid.arg(fileName));
    case BitmapCheck::TooLarge:
        throw Exception(
            QStringLiteral("The picture file \"%1\" is too large: it has more than %2 x %2 pixels.")
                .arg(fileName)
                .arg(MaximumPictureSide));
    case BitmapCheck::Whole:
        break;
    }

    // Qt decodes into an image of the right size and format that it is
    // given, and leaves the pixels that run-length data skips as they were:
    // cleared here, they are colour 0 rather than leftover memory. An image
    // that Qt did not decode into is not taken.
    QImage image(size, imageFormat);
    if (image.isNull())
        throw Exception(invalid.arg(fileName));
    image.fill(0);
    const uchar *const cleared = image.constBits();

    // The extension alone decides the kind: a PNG named ".bmp" is no bitmap.
    QImageReader reader(&file, format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    {
        const DecodeLimit limit(DecodeLimitMiB);
        if (!reader.read(&image) || image.constBits() != cleared || image.size() != size ||
            image.format() != imageFormat)
            throw Exception(invalid.arg(fileName));
    }

    // A tile shows no more than its own square from the picture's top-left
    // corner; the rest is let go at once, so that large pictures cost no
    // more than small ones once loaded.
    m_image = TileFace::of(image);
}
