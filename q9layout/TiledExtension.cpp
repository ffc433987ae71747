// SPDX-License-Identifier: MIT
#include "TiledExtension.h"

#include "CommandLine.h"
#include "ProgramFiles.h"

#include <cerrno>
#include <climits>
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

constexpr char Usage[] = R"(usage: q9layout tiled-extension [FOLDER]

Puts Tiled's extension for layouts, with its tileset of the 256 codes, into
FOLDER/q9layout/. FOLDER is Tiled's extensions folder unless given:
$XDG_CONFIG_HOME/tiled/extensions, by default ~/.config/tiled/extensions.
Tiled then opens and saves layout files (.bin) as maps of 64 x 64 tiles.
)";

constexpr const char *Files[] = {"q9layout.js", "q9layout-codes.tsx", "q9layout-codes.png"};

int trouble(const std::string &what)
{
    std::fprintf(stderr, "q9layout: tiled-extension: %s\n", what.c_str());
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(path, errno);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = reason(path, errno);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fd);
    return true;
}

// The file appears under its name whole or not at all: written beside it
// under a name of its own, on the disk, then renamed over it.
bool writeWhole(const std::string &path, const std::vector<char> &bytes, std::string &error)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = reason(path, errno);
        return false;
    }
    int failed = 0;
    for (std::size_t done = 0; done < bytes.size() && failed == 0;) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR)
            failed = errno;
        else if (put > 0)
            done += static_cast<std::size_t>(put);
    }
    if (failed == 0 && ::fchmod(fd, 0644) != 0)
        failed = errno;
    if (failed == 0 && ::fsync(fd) != 0)
        failed = errno;
    if (::close(fd) != 0 && failed == 0)
        failed = errno;
    if (failed == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        failed = errno;
    if (failed != 0) {
        ::unlink(temporary.c_str());
        error = reason(path, failed);
        return false;
    }
    return true;
}

} // namespace

int tiledExtensionCommand(char **first, char **last)
{
    // By the rules of every other command; it takes no option of its own.
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(first, last), {});
    if (!parsed.ok())
        return trouble(parsed.error + "; see 'q9layout tiled-extension --help'");
    if (parsed.help) {
        std::fputs(Usage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    const std::vector<std::string> &operands = parsed.operands;
    if (operands.size() > 1)
        return trouble("one FOLDER at most, got " + std::to_string(operands.size()) +
                       "; see 'q9layout tiled-extension --help'");
    if (!operands.empty() && operands[0].empty())
        return trouble("the folder name is empty; see 'q9layout tiled-extension --help'");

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
    // The files are in place: a reader that went away had all it wanted.
    std::printf("%s\n", target.c_str());
    if (std::fflush(stdout) != 0 && errno != EPIPE)
        return trouble(std::string("standard output: ") + std::strerror(errno));
    return 0;
}
