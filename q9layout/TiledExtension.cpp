// SPDX-License-Identifier: MIT
#include "q9layout/TiledExtension.h"

#include "fileservice/FileOpen.h"
#include "fileservice/FileWrite.h"
#include "fileservice/OneLine.h"
#include "fileservice/SystemCalls.h"
#include "programfiles/ProgramFiles.h"
#include "q9layout/CommandLine.h"
#include "q9layout/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *Files[] = {"q9layout.js", "q9layout-codes.tsx", "q9layout-codes.png"};
// Beside them: the path of the q9layout that put them there.
constexpr char ProgramFile[] = "q9layout-program";

int trouble(const std::string &what)
{
    complain("tiled-extension: " + what);
    return 2;
}

// A name in a message, with its control characters escaped.
std::string reason(const std::string &path, int error)
{
    return oneLine(path) + ": " + std::strerror(error);
}

// The extensions folder that Tiled 1.8 reads: its configuration folder, as
// Qt finds it on Linux, then "extensions".
bool defaultFolder(std::string &folder)
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        folder = std::string(config) + "/tiled/extensions";
        return true;
    }
    const char *home = std::getenv("HOME");
    if (!home || home[0] == '\0')
        return false;
    folder = std::string(home) + "/.config/tiled/extensions";
    return true;
}

// mkdir -p: 0 or the errno of the first step that failed.
int makeFolders(const std::string &path)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

bool readWhole(const std::string &path, std::vector<char> &bytes, std::string &error)
{
    OpenedFile opened = openForReading(path, false);
    if (!opened.file.isOpen()) {
        error = reason(path, opened.error);
        return false;
    }
    const int fd = opened.file.get();
    char buffer[65536];
    for (;;) {
        const ssize_t got = retryInterrupted([&] { return ::read(fd, buffer, sizeof buffer); });
        if (got < 0) {
            error = reason(path, errno);
            return false;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return true;
}

// The file appears under its name whole or not at all, by the rules of every
// file our programs write: a link there is followed, not replaced.
bool writeWhole(const std::string &path, const std::vector<char> &bytes, std::string &error)
{
    const WriteResult written = writeFile(path, std::string_view(bytes.data(), bytes.size()));
    if (!written.ok())
        error = oneLine(path) + ": " + written.reason();
    return written.ok();
}

} // namespace

int tiledExtensionCommand(const ParsedCommandLine &parsed)
{
    const std::vector<std::string> &operands = parsed.operands;

    const std::string folder = ProgramFiles::programFolder();
    if (folder.empty())
        return trouble(std::string("cannot find this program's folder: ") + std::strerror(errno));
    const std::string source = ProgramFiles::tiledFolder(
        folder, std::vector<std::string_view>(std::begin(Files), std::end(Files)));
    std::string target;
    if (!operands.empty())
        target = operands[0];
    else if (!defaultFolder(target))
        return trouble("neither XDG_CONFIG_HOME nor HOME is set; give the extensions FOLDER");
    while (target.size() > 1 && target.back() == '/')
        target.pop_back();
    target += "/q9layout";

    // Every file is read before anything is written, so that a missing one
    // leaves the folder as it was.
    std::vector<std::vector<char>> contents;
    std::string error;
    for (const char *name : Files) {
        contents.emplace_back();
        if (!readWhole(source + '/' + name, contents.back(), error))
            return trouble(error);
    }
    if (const int made = makeFolders(target))
        return trouble(reason(target, made));
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (!writeWhole(target + '/' + Files[i], contents[i], error))
            return trouble(error);
    }
    // The extension writes layouts through this very program, which it finds
    // by the path written here, else on PATH.
    std::string self = ProgramFiles::programPath();
    if (self.empty())
        return trouble(std::string("cannot find this program: ") + std::strerror(errno));
    self += '\n';
    if (!writeWhole(target + "/" + ProgramFile, std::vector<char>(self.begin(), self.end()), error))
        return trouble(error);
    // The files are in place: a reader that went away had all it wanted.
    return printThen(target + '\n', 0);
}
