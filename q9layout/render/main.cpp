// SPDX-License-Identifier: MIT
// q9layout-render: draws a layout into a PNG file as the editor shows it.
// q9layout starts it for "q9layout render"; it takes the arguments that follow
// the command word. It needs no display: QImage and the picture loader work
// without a QGuiApplication, and none is made.

#include "CommandFiles.h"
#include "CommandLine.h"
#include "DiffMarks.h"
#include "Exception.h"
#include "LayoutFile.h"
#include "LayoutRaster.h"
#include "OutputFile.h"
#include "Picture.h"
#include "PngEncoder.h"
#include "ProgramFiles.h"
#include "TilePictureSet.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

const char Usage[] =
    "usage: q9layout render LAYOUT -o OUT.png [--scale N] [--background '#RRGGBB'] "
    "[--pictures DIR] [--diff OLD]\n"
    "\n"
    "Writes a PNG of 1536·N × 1536·N pixels: every tile as the editor shows it, each\n"
    "pixel N × N (N from 1 to 8, 1 by default). Empty tiles are transparent, or of\n"
    "the background colour. The pictures are the editor's, or those in DIR.\n"
    "With --diff, each tile whose code differs from the layout OLD is framed, and\n"
    "crossed from corner to corner with OLD's picture dimmed below the line.\n"
    "LAYOUT or OLD '-' is standard input; OUT.png '-' is standard output.\n";

// Messages read as q9layout's own, which hands the command over.
const char Prefix[] = "q9layout: ";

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

const std::vector<OptionSpec> OptionSpecs = {
    {"output", 'o', "output file"},     {"scale", 0, nullptr},     {"background", 0, nullptr},
    {"pictures", 0, "pictures folder"}, {"diff", 0, "old layout"},
};

int parseScale(const std::string &text)
{
    // A scale is digits only: no sign, no spaces.
    const bool digits =
        !text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const int scale = digits ? std::stoi(text) : 0;
    if (scale < 1 || scale > LayoutRaster::MaxScale)
        throw UsageError{"the scale must be a whole number from 1 to " +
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
        throw UsageError{"the background must be a colour '#RRGGBB', not \"" + oneLine(text) +
                         "\""};
    return 0xFF000000u | static_cast<QRgb>(std::stoul(text.substr(1), nullptr, 16));
}

Options parse(int argc, char **argv)
{
    const ParsedCommandLine parsed =
        parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), OptionSpecs);
    if (!parsed.ok())
        throw UsageError{parsed.error};
    Options options;
    if (parsed.help) {
        options.help = true;
        return options;
    }
    if (parsed.operands.size() > 1)
        throw UsageError{"one layout only, not also '" + oneLine(parsed.operands[1]) + "'"};
    if (parsed.operands.empty())
        throw UsageError{"no layout file given"};
    options.layout = parsed.operands[0];
    if (!parsed.value("output"))
        throw UsageError{"no output file given (-o OUT.png)"};
    options.output = *parsed.value("output");
    if (const std::string *scale = parsed.value("scale"))
        options.scale = parseScale(*scale);
    if (const std::string *colour = parsed.value("background"))
        options.background = parseColour(*colour);
    if (const std::string *pictures = parsed.value("pictures"))
        options.pictures = *pictures;
    if (const std::string *old = parsed.value("diff"))
        options.old = *old;
    if (options.layout == "-" && options.old == "-")
        throw UsageError{"only one input may be '-', standard input"};
    return options;
}

void say(const std::string &message)
{
    std::fprintf(stderr, "%s%s\n", Prefix, message.c_str());
}

// The folder of the program's real file, links resolved, as the editor finds
// its pictures; where it holds none of them, the one its install puts them in.
QString programPictureFolder()
{
    return QFile::decodeName(ProgramFiles::pictureFolder(ProgramFiles::programFolder(),
                                                         ProgramFiles::Installed::WithHelpers)
                                 .c_str());
}

// Reads a layout as q9layout's other commands do, with their messages.
bool load(const std::string &path, LayoutBytes &layout)
{
    const ReadResult read = readInput(path, layout);
    const std::string message = readMessage(path, read);
    if (!message.empty())
        say(message);
    return read.opened && read.error == 0;
}

int render(const Options &options)
{
    LayoutBytes layout{};
    if (!load(options.layout, layout))
        return 2;
    LayoutBytes old{};
    if (options.old && !load(*options.old, old))
        return 2;

    // Every picture is loaded before the output is touched, as the editor
    // loads them all: a missing one fails even when no tile shows it.
    Picture *pictures[TilePictureSlots] = {};
    const QString folder =
        options.pictures ? QString::fromStdString(*options.pictures) : programPictureFolder();
    try {
        BuildTilePictures(folder.endsWith(u'/') ? folder : folder + u'/', pictures);
    } catch (const Exception &error) {
        say(oneLine(error.Message().toStdString()));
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

    // The file appears under its name only once it is whole.
    const std::string name =
        options.output == "-" ? std::string("standard output") : oneLine(options.output);
    OutputFile output;
    if (!output.open(options.output)) {
        say(name + ": " + output.reason());
        return 2;
    }
    QFile file;
    if (!file.open(output.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        say(name + ": " + file.errorString().toStdString());
        return 2;
    }
    const bool written = encoder.write(&file, [&raster, &marks](int y, unsigned char *rgb) {
        raster.sourceRow(y, rgb);
        if (marks)
            marks->apply(y, rgb);
    });
    errno = 0;
    const bool flushed = written && file.flush();
    if (!flushed) {
        // The failed write's errno: QFile keeps no reason of its own here.
        const int error = errno;
        // A reader that went away (| head) had all it wanted, as for the
        // other commands.
        const bool gone = output.readerGone();
        output.cancel();
        if (gone)
            return 0;
        say(name + ": " +
            (error != 0 ? std::string(std::strerror(error)) : file.errorString().toStdString()));
        return 2;
    }
    file.close();
    if (!output.commit()) {
        say(name + ": " + output.reason());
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
                     error.what.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(Usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    // A reader of the PNG that goes away is told by write's error, not by a
    // signal that would end the program without a word.
    std::signal(SIGPIPE, SIG_IGN);
    return render(options);
}
