// SPDX-License-Identifier: MIT
// q9layout-render: draws a layout into a PNG file as the editor shows it.
// q9layout starts it for "q9layout render"; it takes the arguments that follow
// the command word. It needs no display: QImage and the picture loader work
// without a QGuiApplication, and none is made.

#include "Exception.h"
#include "LayoutFile.h"
#include "LayoutRaster.h"
#include "Picture.h"
#include "PngEncoder.h"
#include "TilePictureSet.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

const char Usage[] =
    "usage: q9layout render LAYOUT -o OUT.png [--scale N] [--background '#RRGGBB'] "
    "[--pictures DIR]\n"
    "\n"
    "Writes a PNG of 1536·N × 1536·N pixels: every tile as the editor shows it, each\n"
    "pixel N × N (N from 1 to 8, 1 by default). Empty tiles are transparent, or of\n"
    "the background colour. The pictures are those beside the program, or in DIR.\n";

// Messages read as q9layout's own, which hands the command over.
const char Prefix[] = "q9layout: ";

struct Options
{
    QString layout;
    QString output;
    int scale = 1;
    std::optional<QRgb> background;
    QString pictures;
    bool help = false;
};

// A wrong command line: what is wrong, shown on one line with a hint.
struct UsageError
{
    QString what;
};

int parseScale(const QString &text)
{
    bool ok = false;
    const int scale = text.toInt(&ok);
    // toInt takes a sign and spaces; a scale is digits only.
    const bool digits = !text.isEmpty() &&
                        std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    if (!ok || !digits || scale < 1 || scale > LayoutRaster::MaxScale)
        throw UsageError{QStringLiteral("the scale must be a whole number from 1 to %1, not \"%2\"")
                             .arg(LayoutRaster::MaxScale)
                             .arg(text)};
    return scale;
}

QRgb parseColour(const QString &text)
{
    bool ok = text.size() == 7 && text.at(0) == u'#';
    for (int i = 1; ok && i < 7; ++i)
        ok = text.at(i).unicode() < 128 && std::isxdigit(text.at(i).unicode());
    if (!ok)
        throw UsageError{
            QStringLiteral("the background must be a colour '#RRGGBB', not \"%1\"").arg(text)};
    return 0xFF000000u | text.mid(1).toUInt(nullptr, 16);
}

Options parse(int argc, char **argv)
{
    Options options;
    bool haveOutput = false;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (endOfOptions || !arg.startsWith(u'-') || arg == u"-") {
            if (!options.layout.isNull())
                throw UsageError{QStringLiteral("one layout only, not also \"%1\"").arg(arg)};
            options.layout = arg;
            continue;
        }
        if (arg == u"--") {
            endOfOptions = true;
            continue;
        }
        if (arg == u"-h" || arg == u"--help") {
            options.help = true;
            return options;
        }
        // "--name value" or "--name=value"; -o takes its value apart only.
        QString name = arg;
        std::optional<QString> value;
        const int equals = arg.indexOf(u'=');
        if (arg.startsWith(u"--") && equals > 0) {
            name = arg.left(equals);
            value = arg.mid(equals + 1);
        }
        const bool known =
            name == u"-o" || name == u"--scale" || name == u"--background" || name == u"--pictures";
        if (!known)
            throw UsageError{QStringLiteral("unknown option \"%1\"").arg(arg)};
        if (!value) {
            if (i + 1 >= argc)
                throw UsageError{QStringLiteral("%1 needs a value").arg(name)};
            value = QString::fromLocal8Bit(argv[++i]);
        }
        if (name == u"-o") {
            if (value->isEmpty())
                throw UsageError{QStringLiteral("the output file name is empty")};
            options.output = *value;
            haveOutput = true;
        } else if (name == u"--scale") {
            options.scale = parseScale(*value);
        } else if (name == u"--background") {
            options.background = parseColour(*value);
        } else {
            if (value->isEmpty())
                throw UsageError{QStringLiteral("the pictures folder name is empty")};
            options.pictures = *value;
        }
    }
    if (options.layout.isNull())
        throw UsageError{QStringLiteral("no layout file given")};
    if (!haveOutput)
        throw UsageError{QStringLiteral("no output file given (-o OUT.png)")};
    return options;
}

void say(const QString &message)
{
    std::fprintf(stderr, "%s%s\n", Prefix, message.toLocal8Bit().constData());
}

// The folder of the program's real file, links resolved, as the editor finds
// its pictures.
QString programFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path();
}

int render(const Options &options)
{
    LayoutBytes layout{};
    const std::string layoutPath = options.layout.toLocal8Bit().toStdString();
    const ReadResult read = readLayout(layoutPath, layout);
    if (!read.opened || read.error != 0) {
        say(QStringLiteral("%1: %2").arg(options.layout,
                                         QString::fromLocal8Bit(std::strerror(read.error))));
        return 2;
    }
    // The notes of q9layout's other commands, word for word.
    if (read.longer)
        say(QStringLiteral("note: %1 is longer than 4096 bytes; the bytes after the 4096th are "
                           "ignored")
                .arg(options.layout));
    else if (!read.exact())
        say(QStringLiteral("note: %1 holds %2 %3, not 4096; the missing ones read as 0")
                .arg(options.layout)
                .arg(read.bytesRead)
                .arg(read.bytesRead == 1 ? QStringLiteral("byte") : QStringLiteral("bytes")));

    // Every picture is loaded before the output is touched, as the editor
    // loads them all: a missing one fails even when no tile shows it.
    Picture *pictures[TilePictureSlots] = {};
    const QString folder = options.pictures.isNull() ? programFolder() : options.pictures;
    try {
        BuildTilePictures(folder.endsWith(u'/') ? folder : folder + u'/', pictures);
    } catch (const Exception &error) {
        say(error.Message());
        return 2;
    }

    const LayoutRaster raster(layout, pictures, options.scale, options.background);
    PngEncoder encoder(raster.side(), raster.sourceRows(), raster.scale());
    encoder.setTransparentKey(raster.transparentKey());
    // Measured on the layout that uses every code: at scale 1, zlib's level 6
    // takes 2.5 times as long as level 2 for a file a quarter smaller; at
    // larger scales its lazy matching shrinks the long runs that scaling makes
    // to a third (scale 8: 1.0 MB instead of 3.0 MB) in 2.5 times the time,
    // still a small fraction of a second.
    encoder.setCompressionLevel(options.scale == 1 ? 2 : 6);

    // The file appears under its name only once it is whole.
    QSaveFile file(options.output);
    if (!file.open(QIODevice::WriteOnly)) {
        say(QStringLiteral("%1: %2").arg(options.output, file.errorString()));
        return 2;
    }
    const bool written =
        encoder.write(&file, [&raster](int y, unsigned char *rgb) { raster.sourceRow(y, rgb); });
    if (!written || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        say(QStringLiteral("%1: %2").arg(options.output, why));
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError &error) {
        std::fprintf(stderr, "%srender: %s; see 'q9layout render --help'\n", Prefix,
                     error.what.toLocal8Bit().constData());
        return 2;
    }
    if (options.help) {
        std::fputs(Usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    return render(options);
}
