// SPDX-License-Identifier: MIT
// q9layout: layouts on the command line and in version control. Plain C++
// and POSIX, so that text, build, diff and stats start at once and need no
// display; render runs a program of its own, q9layout-render.

#include "CommandFiles.h"
#include "CommandLine.h"
#include "FileDescriptor.h"
#include "LayoutComparison.h"
#include "LayoutFile.h"
#include "LayoutText.h"
#include "ProgramFiles.h"
#include "TiledExtension.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Exit statuses, as cmp and diff have them.
constexpr int Same = 0;
constexpr int Different = 1;
constexpr int Trouble = 2;

constexpr char Help[] = R"(usage: q9layout COMMAND ARGUMENTS

Layouts of a special stage (64 x 64 one-byte object codes in a 4096-byte
file) on the command line. Layout files are read as the editor reads them:
missing bytes are 0, bytes after the 4096th are ignored, and a file that is
not 4096 bytes long gets a note on standard error. A pipe, named pipe or
terminal is read to its end; '-' as an input is standard input (once).

commands:
  text LAYOUT           print the layout as 64 rows of 64 two-digit
                        hexadecimal codes, top row first
  build TEXT -o LAYOUT  make LAYOUT from a text form (TEXT '-': standard
                        input; LAYOUT '-': standard output, never a
                        terminal); blank lines and lines starting with '#'
                        are skipped; an error is reported as
                        TEXT:LINE:COLUMN and leaves LAYOUT as it was; LAYOUT
                        may not be TEXT itself
  diff A B              print each tile whose code differs, in tile order
  stats LAYOUT          print code<TAB>count<TAB>label for each code used
  render LAYOUT -o OUT.png [--scale N] [--background '#RRGGBB'] [--pictures DIR]
         [--diff OLD]   draw the layout as the editor does, each pixel of a
                        tile N x N (N from 1 to 8, 1 unless given); empty
                        tiles are transparent unless --background fills
                        them; the pictures are those in DIR, or beside the
                        program's real file; --diff frames and crosses each
                        tile that differs from OLD, OLD's picture dimmed
                        below the cross line; OUT.png '-': standard output
  tiled-extension [FOLDER]
                        put Tiled's extension for layouts and its tileset
                        of the 256 codes into Tiled's extensions folder
                        (or FOLDER), in q9layout/

options:
  -o FILE, -oFILE, --output FILE, --output=FILE
                        the output of build and render, given once
  -h, --help            print this help
  --version             print the version

exit status: 0 on success and when diff finds the layouts equal, 1 when they
differ, 2 on trouble. A closed pipe on standard output ends the output
quietly, with the status the command would have had.

In git, '*.bin diff=q9layout' in .gitattributes and
git config diff.q9layout.textconv "q9layout text" show layouts as text;
git config diff.q9layout.cachetextconv true keeps the texts.
)";

void complain(const std::string &what)
{
    std::fprintf(stderr, "q9layout: %s\n", what.c_str());
}

int usageError(const std::string &what)
{
    complain(what + "; see 'q9layout --help'");
    return Trouble;
}

enum class Written { Ok, Closed, Failed };

// Writes all of text to standard output. A reader that went away (the end of
// `| head`) is no error: it had all it wanted.
Written writeOutput(const std::string &text)
{
    const int error = writeAll(STDOUT_FILENO, text);
    if (error == EPIPE)
        return Written::Closed;
    if (error != 0) {
        complain(std::string("standard output: ") + std::strerror(error));
        return Written::Failed;
    }
    return Written::Ok;
}

// The exit status of a command that printed text and would end with status.
int finish(const std::string &text, int status)
{
    return writeOutput(text) == Written::Failed ? Trouble : status;
}

// Reads the layout at path ("-": standard input) with a note when it is not
// one layout long. False, with the reason told, when it cannot be read.
bool loadLayout(const std::string &path, LayoutBytes &bytes)
{
    bytes.fill(0);
    const ReadResult read = readInput(path, bytes);
    const std::string message = readMessage(path, read);
    if (!message.empty())
        complain(message);
    return read.opened && read.error == 0;
}

// The whole of a text file, or of standard input for "-", to its end.
std::optional<std::string> readText(const std::string &path)
{
    const bool standardInput = path == "-";
    const FileDescriptor opened(standardInput ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = standardInput ? STDIN_FILENO : opened.get();
    if (fd < 0) {
        complain(oneLine(path) + ": " + std::strerror(errno));
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (error != 0) {
        complain(oneLine(path) + ": " + std::strerror(error));
        return std::nullopt;
    }
    return text;
}

using Arguments = ParsedCommandLine;

int textCommand(const Arguments &arguments)
{
    LayoutBytes bytes;
    if (!loadLayout(arguments.operands[0], bytes))
        return Trouble;
    return finish(layoutText(bytes), Same);
}

int buildCommand(const Arguments &arguments)
{
    const std::string &source = arguments.operands[0];
    const std::string &output = *arguments.value("output");
    const std::string outputName = output == "-" ? "standard output" : oneLine(output);
    // Checked before anything is read, so that the text stays as it is.
    if (sameFile(source, output)) {
        complain("build: " + oneLine(output) +
                 " is the input TEXT; writing the layout there would replace it, so nothing is "
                 "written");
        return Trouble;
    }
    const OutputTarget target = openOutput(output, true);
    const FileDescriptor stream(target.ownsFd ? target.fd : -1);
    if (target.kind == OutputTarget::Failed) {
        complain(outputName + ": " + target.reason);
        return Trouble;
    }
    const std::optional<std::string> text = readText(source);
    if (!text)
        return Trouble;
    const ParsedLayout parsed = parseLayoutText(*text);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s:%zu:%zu: %s\n", oneLine(source).c_str(), parsed.error.line,
                     parsed.error.column, parsed.error.what.c_str());
        return Trouble;
    }
    if (target.kind == OutputTarget::Stream) {
        const int error = writeAll(
            target.fd, std::string_view(reinterpret_cast<const char *>(parsed.bytes.data()),
                                        parsed.bytes.size()));
        // A reader that went away had all it wanted, as for text.
        if (error != 0 && error != EPIPE) {
            complain(outputName + ": " + std::strerror(error));
            return Trouble;
        }
        return Same;
    }
    const SaveResult saved = saveLayout(output, parsed.bytes);
    if (!saved.ok()) {
        complain(oneLine(output) + ": " + saved.reason());
        return Trouble;
    }
    return Same;
}

int diffCommand(const Arguments &arguments)
{
    LayoutBytes a, b;
    // Both files are read, so that trouble with either is told.
    const bool readA = loadLayout(arguments.operands[0], a);
    const bool readB = loadLayout(arguments.operands[1], b);
    if (!readA || !readB)
        return Trouble;
    const std::vector<TileChange> changes = changedTiles(a, b);
    std::string text;
    text.reserve(changes.size() * 80);
    for (const TileChange &change : changes)
        appendChangeLine(text, change);
    return finish(text, text.empty() ? Same : Different);
}

int statsCommand(const Arguments &arguments)
{
    LayoutBytes bytes;
    if (!loadLayout(arguments.operands[0], bytes))
        return Trouble;
    return finish(statsText(bytes), Same);
}

// Runs q9layout-render, from the folder of this program's real file or from
// where an install puts it, with the arguments after "render" as they are;
// it does the rest.
int renderCommand(char **first, char **last)
{
    const std::string folder = ProgramFiles::programFolder();
    if (folder.empty()) {
        complain(std::string("render: cannot find this program's folder: ") + std::strerror(errno));
        return Trouble;
    }
    std::string helper = ProgramFiles::renderProgram(folder);

    std::vector<char *> arguments{helper.data()};
    arguments.insert(arguments.end(), first, last);
    arguments.push_back(nullptr);
    ::execv(helper.c_str(), arguments.data());
    complain("render: cannot run " + oneLine(helper) + ": " + std::strerror(errno));
    return Trouble;
}

struct Command
{
    const char *name;
    std::size_t operands;
    bool takesOutput;
    const char *operandNames;
    int (*run)(const Arguments &);
};

constexpr Command Commands[] = {
    {"text", 1, false, "one LAYOUT", textCommand},
    {"build", 1, true, "one TEXT", buildCommand},
    {"diff", 2, false, "two layouts, A and B", diffCommand},
    {"stats", 1, false, "one LAYOUT", statsCommand},
};

// The one output option of the commands that write a file.
const std::vector<OptionSpec> OutputOption = {{"output", 'o', "output file"}};

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usageError("no command given");
    const std::string name = argv[1];
    if (name == "render")
        return renderCommand(argv + 2, argv + argc);

    // Write errors are handled where they happen; a closed pipe among them.
    std::signal(SIGPIPE, SIG_IGN);
    if (name == "tiled-extension")
        return tiledExtensionCommand(argv + 2, argv + argc);
    if (name == "-h" || name == "--help")
        return finish(Help, Same);
    if (name == "--version")
        return finish("q9layout " Q9_VERSION "\n", Same);

    for (const Command &command : Commands) {
        if (name != command.name)
            continue;
        const Arguments arguments =
            parseCommandLine(std::vector<std::string>(argv + 2, argv + argc),
                             command.takesOutput ? OutputOption : std::vector<OptionSpec>{});
        if (!arguments.ok())
            return usageError(name + ": " + arguments.error);
        if (arguments.help)
            return finish(Help, Same);
        if (arguments.operands.size() != command.operands)
            return usageError(name + " takes " + command.operandNames + ", got " +
                              std::to_string(arguments.operands.size()));
        if (std::count(arguments.operands.begin(), arguments.operands.end(), "-") > 1)
            return usageError(name + ": only one input may be '-', standard input");
        if (command.takesOutput && !arguments.value("output"))
            return usageError(name + ": no -o LAYOUT given");
        return command.run(arguments);
    }
    if (!name.empty() && name[0] == '-')
        return usageError("unknown option '" + oneLine(name) + "'");
    return usageError("unknown command '" + oneLine(name) + "'");
}
