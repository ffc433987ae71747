// SPDX-License-Identifier: MIT
// q9layout-render: draws a layout into a PNG file as the editor shows it.
// q9layout starts it for "q9layout render"; it takes the arguments that follow
// the command word. It needs no display: QImage and the picture loader work
// without a QGuiApplication, and none is made.

#include "exception/Exception.h"
#include "fileservice/OneLine.h"
#include "layout/LayoutFile.h"
#include "programfiles/ProgramFiles.h"
#include "q9layout/CommandFiles.h"
#include "q9layout/CommandLine.h"
#include "q9layout/RenderSpec.h"
#include "q9layout/StandardOutput.h"
#include "render/DiffMarks.h"
#include "render/LayoutRaster.h"
#include "render/PngEncoder.h"
#include "tilepictures/Picture.h"
#include "tilepictures/PictureTable.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Options
{
    std::string layout;
    std::string output;
    int scale = 1;
    std::optional<QRgb> background;
    std::optional<std::string> pictures;
    std::optional<std::string> old;
    bool help = false;
};

// A wrong command line: what is wrong, shown on one line with a hint.
struct UsageError
{
    std::string what;
};

static_assert(RenderMaxScale == LayoutRaster::MaxScale, "the command's table names the scales");

int parseScale(const std::string &text)
{
    // A scale is digits only: no sign, no spaces.
    const bool digits =
        !text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int scale = digits ? std::stoi(text) : 0;
    if (scale < 1 || scale > LayoutRaster::MaxScale)
        throw UsageError{"render: the scale must be a whole number from 1 to " +
                         std::to_string(LayoutRaster::MaxScale) + ", not \"" + oneLine(text) +
                         "\""};
    return scale;
}

QRgb parseColour(const std::string &text)
{
    bool ok = text.size() == 7 && text[0] == '#';
    for (std::size_t i = 1; ok && i < 7; ++i)
        ok = std::isxdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!ok)
        throw UsageError{"render: the background must be a colour '#RRGGBB', not \"" +
                         oneLine(text) + "\""};
    return 0xFF000000u | static_cast<QRgb>(std::stoul(text.substr(1), nullptr, 16));
}

// Read by the render row of q9layout's command table, as q9layout reads its
// other commands; only the values are checked here.
Options parse(int argc, char **argv)
{
    const ParsedCommandLine parsed =
        parseInvocation(renderSpec(), std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok())
        throw UsageError{parsed.error};
    Options options;
    if (parsed.help) {
        options.help = true;
        return options;
    }
    options.layout = parsed.operands[0];
    options.output = *parsed.value("output");
    if (const std::string *scale = parsed.value("scale"))
        options.scale = parseScale(*scale);
    if (const std::string *colour = parsed.value("background"))
        options.background = parseColour(*colour);
    if (const std::string *pictures = parsed.value("pictures"))
        options.pictures = *pictures;
    if (const std::string *old = parsed.value("diff"))
        options.old = *old;
    return options;
}

// The folder of the program's real file, links resolved, as the editor finds
// its pictures; where it holds none of them, the one its install puts them
// in. Its bytes as the file system has them.
std::string programPictureFolder()
{
    return ProgramFiles::pictureFolder(ProgramFiles::programFolder(),
                                       ProgramFiles::Installed::WithHelpers);
}

int render(const Options &options)
{
    LayoutBytes layout{};
    if (!loadLayout(options.layout, layout))
        return 2;
    LayoutBytes old{};
    if (options.old && !loadLayout(*options.old, old))
        return 2;

    // Every picture is loaded before the output is touched, as the editor
    // loads them all: a missing one fails even when no tile shows it.
    Picture *pictures[LayoutGeometry::CodeCount] = {};
    // The folder's bytes as given, or as the system names the program's
    // own, the editor's pictures beside it or where its install puts them.
    const QByteArray folder =
        QByteArray::fromStdString(options.pictures ? *options.pictures : programPictureFolder());
    try {
        buildTilePictures(folder.endsWith('/') ? folder : folder + '/', pictures);
    } catch (const Exception &error) {
        complain(oneLine(error.Message().toStdString()));
        return 2;
    }

    std::optional<DiffMarks> marks;
    if (options.old)
        marks.emplace(layout, old, pictures, options.scale);
    const LayoutRaster raster(layout, pictures, options.scale, options.background,
                              marks ? marks->colours() : std::vector<QRgb>());
    PngEncoder encoder(raster.side(), raster.sourceRows(), raster.scale());
    encoder.setTransparentKey(raster.transparentKey());
    // Measured on the layout that uses every code: at scale 1, zlib's level 6
    // takes 2.5 times as long as level 2 for a file a quarter smaller; at
    // larger scales its lazy matching shrinks the long runs that scaling makes
    // to a third (scale 8: 1.0 MB instead of 3.0 MB) in 2.5 times the time,
    // still a small fraction of a second.
    encoder.setCompressionLevel(options.scale == 1 ? 2 : 6);

    // The output is looked at before the picture is drawn, and its bytes go
    // there whole, through the one file service of our programs.
    WriteOptions written;
    for (const std::string *input : {&options.layout, options.old ? &*options.old : nullptr}) {
        if (input)
            if (const std::optional<FileIdentity> identity = inputIdentity(*input))
                written.inputs.push_back(*identity);
    }
    CommandOutput output;
    if (!output.open(options.output, true, written)) {
        complain(output.name() + ": " + output.reason());
        return 2;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = encoder.write(&buffer, [&raster, &marks](int y, unsigned char *rgb) {
        raster.sourceRow(y, rgb);
        if (marks)
            marks->apply(y, rgb);
    });
    if (!encoded) {
        complain(output.name() + ": the picture could not be encoded");
        return 2;
    }
    if (output.put(std::string_view(png.constData(), std::size_t(png.size()))) ==
        CommandOutput::Put::Failed) {
        complain(output.name() + ": " + output.reason());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A reader of the PNG or the help that goes away is told by write's
    // error, not by a signal that would end the program without a word.
    guardStandardStreams();
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError &error) {
        const std::string line = usageErrorLine(renderSpec(), error.what);
        std::fprintf(stderr, "%s\n", line.c_str());
        return 2;
    }
    if (options.help)
        return printThen(commandHelp(renderSpec()), 0);
    return render(options);
}
