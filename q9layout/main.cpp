// SPDX-License-Identifier: MIT
// q9layout: layouts on the command line and in version control. Plain C++
// and POSIX, so that text, build, diff and stats start at once and need no
// display; render runs a program of its own, q9layout-render.

#include "fileservice/FileDescriptor.h"
#include "fileservice/FileOpen.h"
#include "fileservice/OneLine.h"
#include "fileservice/SystemCalls.h"
#include "layout/LayoutFile.h"
#include "programfiles/ProgramFiles.h"
#include "q9layout/CommandFiles.h"
#include "q9layout/CommandLine.h"
#include "q9layout/CommandSpec.h"
#include "q9layout/Completion.h"
#include "q9layout/LayoutComparison.h"
#include "q9layout/LayoutMerge.h"
#include "q9layout/LayoutText.h"
#include "q9layout/RenderSpec.h"
#include "q9layout/StandardOutput.h"
#include "q9layout/TiledExtension.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// Exit statuses, as cmp and diff have them.
constexpr int Same = 0;
constexpr int Different = 1;
constexpr int Trouble = 2;

int usageError(const std::string &what)
{
    complain(what + "; see 'q9layout --help'");
    return Trouble;
}

// The exit status of a command that printed text and would end with status.
int finish(const std::string &text, int status)
{
    return printThen(text, status);
}

// Reads the text at path ("-": standard input) a piece at a time into
// reader, line by line as the pieces come, and stops at its first error, so
// that an endless or huge text costs no more memory than one line. False,
// with the reason told, when the text cannot be read.
bool readText(const std::string &path, LayoutTextReader &reader)
{
    OpenedFile opened;
    int fd = STDIN_FILENO;
    if (path != "-") {
        opened = openForReading(path, true);
        fd = opened.file.get();
        if (fd < 0) {
            complain(oneLine(path) + ": " + std::strerror(opened.error));
            return false;
        }
    }
    std::string line;
    char buffer[65536];
    for (;;) {
        const ssize_t got = retryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); });
        // A terminal or a pipe left non-blocking: its bytes are waited for.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd stream{fd, POLLIN, 0};
            if (retryInterrupted([&] { return ::poll(&stream, 1, -1); }) >= 0)
                continue;
        }
        if (got < 0) {
            complain(oneLine(path) + ": " + std::strerror(errno));
            return false;
        }
        if (got == 0)
            break;
        std::string_view piece(buffer, static_cast<std::size_t>(got));
        while (!piece.empty() && !reader.failed()) {
            const std::size_t newline = piece.find('\n');
            const std::size_t taken = std::min(piece.size(), newline);
            if (line.size() + taken > LayoutTextReader::MaxLineLength) {
                reader.lineTooLong();
                break;
            }
            const bool ended = newline != std::string_view::npos;
            if (ended && line.empty()) {
                reader.addLine(piece.substr(0, taken), true);
            } else {
                line.append(piece.substr(0, taken));
                if (ended) {
                    reader.addLine(line, true);
                    line.clear();
                }
            }
            piece.remove_prefix(ended ? taken + 1 : taken);
        }
        if (reader.failed())
            return true;
    }
    if (!line.empty())
        reader.addLine(line, false);
    return true;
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
    const std::string &outputPath = *arguments.value("output");
    WriteOptions options;
    if (const std::optional<FileIdentity> input = inputIdentity(source))
        options.inputs.push_back(*input);
    CommandOutput output;
    const auto refuseOwnInput = [&] {
        complain("build: " + output.name() +
                 " is the input TEXT; writing the layout there would replace it, so nothing is "
                 "written");
        return Trouble;
    };
    // Looked at before anything is read, so that the text stays as it is.
    if (!output.open(outputPath, true, options)) {
        if (output.sameAsInput())
            return refuseOwnInput();
        complain(output.name() + ": " + output.reason());
        return Trouble;
    }
    LayoutTextReader reader;
    if (!readText(source, reader))
        return Trouble;
    const ParsedLayout parsed = reader.finish();
    if (!parsed.ok) {
        std::fprintf(stderr, "%s:%zu:%zu: %s\n", oneLine(source).c_str(), parsed.error.line,
                     parsed.error.column, parsed.error.what.c_str());
        return Trouble;
    }
    // A reader that went away had all it wanted, as for text.
    switch (output.put(std::string_view(reinterpret_cast<const char *>(parsed.bytes.data()),
                                        parsed.bytes.size()))) {
    case CommandOutput::Put::Done:
    case CommandOutput::Put::ReaderGone:
        return Same;
    case CommandOutput::Put::Failed:
        break;
    }
    if (output.sameAsInput())
        return refuseOwnInput();
    complain(output.name() + ": " + output.reason());
    return Trouble;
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

// Reads the layout at path whole for merge, which takes nothing but whole
// layouts: a file of another length would give a merge of tiles that are
// not there. False, with the reason told, otherwise.
bool loadWholeLayout(const std::string &path, LayoutBytes &bytes)
{
    bytes.fill(0);
    const ReadResult read = readInput(path, bytes);
    if (!read.opened || read.error != 0) {
        complain(readMessage(path, read));
        return false;
    }
    if (read.longer)
        complain("merge: " + oneLine(path) +
                 " is longer than the 4096 bytes of a layout; nothing is merged");
    else if (!read.exact())
        complain("merge: " + oneLine(path) + " holds " + std::to_string(read.bytesRead) +
                 (read.bytesRead == 1 ? " byte" : " bytes") +
                 ", not the 4096 of a layout; nothing is merged");
    return read.exact();
}

int mergeCommand(const Arguments &arguments)
{
    // All three are read whole before anything is written, so that the
    // output may be one of them: git names OURS as the output.
    LayoutBytes layouts[3];
    bool read = true;
    for (int i = 0; i < 3; ++i)
        read = loadWholeLayout(arguments.operands[i], layouts[i]) && read;
    if (!read)
        return Trouble;
    const LayoutMergeResult result = mergeLayouts(layouts[0], layouts[1], layouts[2]);
    const std::string *outputPath = arguments.value("output");
    WriteOptions options;
    options.inputsReadWhole = true;
    CommandOutput output;
    if (!output.open(outputPath ? *outputPath : "-", true, options) ||
        output.put(std::string_view(reinterpret_cast<const char *>(result.merged.data()),
                                    result.merged.size())) == CommandOutput::Put::Failed) {
        complain(output.name() + ": " + output.reason());
        return Trouble;
    }
    if (result.conflicts.empty())
        return Same;
    std::string lines;
    for (const TileConflict &conflict : result.conflicts)
        lines += "q9layout: merge: conflict at " + conflictText(conflict) + '\n';
    const std::size_t count = result.conflicts.size();
    lines += "q9layout: merge: " + std::to_string(count) + (count == 1 ? " tile" : " tiles") +
             " in conflict, each keeping OURS's code\n";
    std::fputs(lines.c_str(), stderr);
    return Different;
}

// Where q9layout-render is: beside this program's real file, or where an
// install puts it. Empty, with errno set, when this program's folder is not
// known.
std::string renderHelper()
{
    const std::string folder = ProgramFiles::programFolder();
    return folder.empty() ? folder : ProgramFiles::renderProgram(folder);
}

// Runs q9layout-render with the arguments after "render" as they are; it
// reads them by the same table row and does the rest.
int renderCommand(char **first, char **last)
{
    std::string helper = renderHelper();
    if (helper.empty()) {
        complain(std::string("render: cannot find this program's folder: ") + std::strerror(errno));
        return Trouble;
    }
    std::vector<char *> arguments{helper.data()};
    arguments.insert(arguments.end(), first, last);
    arguments.push_back(nullptr);
    ::execv(helper.c_str(), arguments.data());
    complain("render: cannot run " + oneLine(helper) + ": " + std::strerror(errno));
    return Trouble;
}

// A command: what it takes, and what runs it. run gets the command line read
// and checked by spec; passOn, for a command carried out by a program of its
// own, the arguments after the command word as they are.
struct Command
{
    CommandSpec spec;
    int (*run)(const Arguments &);
    int (*passOn)(char **first, char **last) = nullptr;
};

// The commands, in the order that help and completion show them. Dispatch,
// the help, the usage lines and the shells' completion all read this table.
const std::vector<Command> &commands()
{
    static const OptionRow layoutOutput{
        {"output", 'o', "output file"},
        "LAYOUT",
        ValueKind::Layout,
        "the layout to write; '-': standard output, never a terminal",
        true};
    static const std::vector<Command> table = {
        {{"text",
          "print a layout as 64 rows of hexadecimal codes",
          {{"LAYOUT", ValueKind::Layout}},
          1,
          {},
          "Prints the layout as 64 lines, one per row, top row first: the row's 64\n"
          "codes as two-digit upper-case hexadecimal numbers separated by spaces.\n"
          "Run as q9layout-text, q9layout is this command.\n"},
         textCommand},
        {{"build",
          "make a layout from its text form",
          {{"TEXT", ValueKind::Text}},
          1,
          {layoutOutput},
          "Makes LAYOUT from a text form (TEXT '-': standard input). Blank lines and\n"
          "lines starting with '#' are skipped; codes are two hexadecimal digits of\n"
          "either case; the text holds 64 rows of 64 codes. The first error is\n"
          "reported as TEXT:LINE:COLUMN and leaves LAYOUT as it was. LAYOUT is\n"
          "written as the editor saves, and may not be TEXT itself.\n"},
         buildCommand},
        {{"diff",
          "list the tiles in which two layouts differ",
          {{"A", ValueKind::Layout}, {"B", ValueKind::Layout}},
          2,
          {},
          "Prints each tile whose code differs, in tile order, one line each:\n"
          "  tile 100 (column 36, row 1): 37 (25 - Bumper) -> 0 (0 - Empty Tile)\n"
          "Exit status 0 when the layouts are equal, 1 when they differ.\n"},
         diffCommand},
        {{"stats",
          "count the codes of a layout",
          {{"LAYOUT", ValueKind::Layout}},
          1,
          {},
          "Prints CODE<TAB>COUNT<TAB>LABEL for each code that occurs, in ascending\n"
          "order of code, the code in decimal.\n"},
         statsCommand},
        {{"merge",
          "merge two layouts changed from one, tile by tile",
          {{"BASE", ValueKind::Layout}, {"OURS", ValueKind::Layout}, {"THEIRS", ValueKind::Layout}},
          3,
          {{{"output", 'o', "output file"},
            "OUT",
            ValueKind::Layout,
            "the merged layout; '-', or none given: standard output"}},
          "Merges OURS and THEIRS, both changed from BASE, tile by tile: a tile\n"
          "that one side changed takes that side's code, one that both changed\n"
          "alike takes it, and one that both changed differently is a conflict:\n"
          "it keeps OURS's code, and standard error lists it with the three codes.\n"
          "Every input must be a whole layout of 4096 bytes. OUT may be OURS, as\n"
          "the inputs are read whole first. Exit status 0, 1 when there are\n"
          "conflicts, 2 on trouble, and then nothing is written. git's merge\n"
          "driver: git config merge.q9layout.driver 'q9layout merge %O %A %B -o %A'\n"},
         mergeCommand},
        {renderSpec(), nullptr, renderCommand},
        {{"tiled-extension",
          "put the extension for layouts into Tiled",
          {{"FOLDER", ValueKind::Folder, false}},
          0,
          {},
          "Puts Tiled's extension for layouts, with its tileset of the 256 codes, into\n"
          "FOLDER/q9layout/. FOLDER is Tiled's extensions folder unless given:\n"
          "$XDG_CONFIG_HOME/tiled/extensions, by default ~/.config/tiled/extensions.\n"
          "Tiled then opens and saves layout files (.bin) as maps of 64 x 64 tiles.\n"
          "The extension saves through this q9layout, whose path it keeps beside it in\n"
          "q9layout-program, or through the q9layout on PATH once that one is gone.\n"
          "Prints the folder it wrote.\n"},
         tiledExtensionCommand},
    };
    return table;
}

std::vector<const CommandSpec *> commandSpecs()
{
    std::vector<const CommandSpec *> specs;
    for (const Command &command : commands())
        specs.push_back(&command.spec);
    return specs;
}

const Command *findCommand(const std::string &name)
{
    for (const Command &command : commands())
        if (name == command.spec.name)
            return &command;
    return nullptr;
}

std::string overviewHelp()
{
    std::string help = R"(usage: q9layout COMMAND ARGUMENTS

Layouts of a special stage (64 x 64 one-byte object codes in a 4096-byte
file) on the command line. Layout files are read as the editor reads them:
missing bytes are 0, bytes after the 4096th are ignored, and a file that is
not 4096 bytes long gets a note on standard error. A pipe, named pipe or
terminal is read to its end; '-' as an input is standard input (once).

commands:
)";
    for (const Command &command : commands()) {
        const std::string usage = wrappedUsage(command.spec, 2, 79);
        help += "  " + usage;
        // The summary at column 24, on the usage's last line if there is room.
        const std::size_t lineEnd = usage.rfind('\n');
        const std::size_t column =
            lineEnd == std::string::npos ? 2 + usage.size() : usage.size() - lineEnd - 1;
        help += column < 24 ? std::string(24 - column, ' ') : '\n' + std::string(24, ' ');
        help += command.spec.summary;
        help += '\n';
    }
    help += R"(
'q9layout COMMAND --help' tells more of each command and its options.

options:
  -h, --help            print this help
  --version             print the version

exit status: 0 on success and when diff finds the layouts equal, 1 when they
differ or merge leaves conflicts, 2 on trouble. A closed pipe on standard
output ends the output quietly, with the status the command would have had.

In git: '*.bin diff=q9layout merge=q9layout' in .gitattributes, and
  git config diff.q9layout.textconv q9layout-text
  git config diff.q9layout.cachetextconv true
  git config merge.q9layout.driver 'q9layout merge %O %A %B -o %A'
)";
    return help;
}

// The name this program was started by, without its folder.
std::string startedAs(const char *argv0)
{
    const std::string path = argv0 ? argv0 : "";
    return path.substr(path.rfind('/') + 1);
}

} // namespace

int main(int argc, char **argv)
{
    // Started as q9layout-text, it is "q9layout text": a textconv of one
    // word, which git starts without a shell.
    const bool asText = argc > 0 && startedAs(argv[0]) == "q9layout-text";
    char **const last = argv + argc;
    char **const first = std::min(argv + (asText ? 1 : 2), last);
    const std::string name = asText ? "text" : argc > 1 ? argv[1] : "";
    const Command *command = findCommand(name);
    // Before anything of this program's is set up, which the helper would
    // inherit: it sets up its own.
    if (command && command->passOn)
        return command->passOn(first, last);
    guardStandardStreams();

    if (!command) {
        if (argc < 2)
            return usageError("no command given");
        if (name == "-h" || name == "--help")
            return finish(overviewHelp(), Same);
        if (name == "--version")
            return finish("q9layout " Q9_VERSION "\n", Same);
        // For the test that holds the manual page and the docs to the table.
        if (name == "--list-commands") {
            std::string names;
            for (const Command &each : commands())
                names += std::string(each.spec.name) + '\n';
            return finish(names, Same);
        }
        // For the shells' completion: see Completion.h.
        if (name == "--complete") {
            char **words = first;
            if (words != last && std::string(*words) == "--")
                ++words;
            return finish(completionAnswer(commandSpecs(), std::vector<std::string>(words, last)),
                          Same);
        }
        if (name == "-")
            return usageError("'-' is no command; a command comes first, as in 'q9layout text -'");
        if (!name.empty() && name[0] == '-')
            return usageError("unknown option '" + oneLine(name) + "'");
        if (name.empty())
            return usageError("the command is empty");
        return usageError("unknown command '" + oneLine(name) + "'");
    }

    const Arguments arguments =
        parseInvocation(command->spec, std::vector<std::string>(first, last));
    if (!arguments.ok()) {
        std::fprintf(stderr, "%s\n", usageErrorLine(command->spec, arguments.error).c_str());
        return Trouble;
    }
    if (arguments.help)
        return finish(commandHelp(command->spec), Same);
    return command->run(arguments);
}
