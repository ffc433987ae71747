// SPDX-License-Identifier: MIT
#include "programfiles/ProgramFiles.h"

#include "catalogue/ObjectCodes.h"
#include "programfiles/InstallPlaces.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace ProgramFiles {

namespace {

constexpr char RenderName[] = "q9layout-render";
constexpr char TiledName[] = "tiled";

// Asks about the entry itself, so a link whose target is gone counts as present. Any failure of
// the call, not only a missing name, counts as absent.
bool exists(const std::string &path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// path without empty and "." steps, and without each step that a ".."
// follows; a ".." at the root stays there, as the kernel has it.
std::string withoutDotSteps(const std::string &path)
{
    // Works on the text alone, keeping the steps as a stack: "/opt/bin/../share" pushes opt and
    // bin, drops bin at the "..", pushes share and gives "/opt/share".
    std::vector<std::string> steps;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        const std::string step = path.substr(at, end - at);
        if (step == "..") {
            // A relative path keeps the ".." steps that have nothing before them to drop:
            // "../../a" stays as it is, because a kept ".." is not dropped by the next one.
            if (!steps.empty() && steps.back() != "..")
                steps.pop_back();
            else if (path.empty() || path[0] != '/')
                steps.push_back(step);
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        at = end + 1;
    }
    std::string result = !path.empty() && path[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < steps.size(); ++i)
        result += (i == 0 ? "" : "/") + steps[i];
    // Steps that cancel out, as in "a/..", give "." rather than an empty string, which would turn
    // into the root once '/' and a name were added.
    return result.empty() ? std::string(".") : result;
}

} // namespace

std::string programPath()
{
    char self[PATH_MAX];
    // readlink puts no zero byte at the end, so the string is built from the length it returns.
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    return std::string(self, static_cast<std::size_t>(length));
}

std::string programFolder()
{
    std::string folder = programPath();
    if (folder.empty())
        return folder;
    // Takes the separator away too: "/usr/bin/q9layout" leaves "/usr/bin". A program directly in
    // the root leaves nothing, which the next line turns back into "/".
    folder.erase(folder.rfind('/'));
    return folder.empty() ? std::string("/") : folder;
}

std::string ownOrInstalled(const std::string &folder, const std::vector<std::string_view> &names,
                           std::string_view installed)
{
    // One name found is enough, so a folder with only some of the files is still chosen. With no
    // names at all the installed place is taken.
    for (const std::string_view name : names) {
        if (exists(folder + '/' + std::string(name)))
            return folder;
    }
    return withoutDotSteps(folder + '/' + std::string(installed));
}

std::string pictureFolder(const std::string &folder, Installed where)
{
    std::vector<std::string_view> names;
    for (const ObjectCodes::PictureFile &file : ObjectCodes::PictureFiles)
        names.push_back(file.name);
    return ownOrInstalled(folder, names,
                          where == Installed::WithCommands ? InstallPlaces::DataFromBin
                                                           : InstallPlaces::DataFromHelpers);
}

std::string renderProgram(const std::string &folder)
{
    // The name is looked for in the folder and then added to whichever folder was chosen; in the
    // installed place it is not checked to be there.
    return ownOrInstalled(folder, {RenderName}, InstallPlaces::HelpersFromBin) + '/' + RenderName;
}

std::string tiledFolder(const std::string &folder, const std::vector<std::string_view> &files)
{
    std::vector<std::string> paths;
    for (const std::string_view file : files)
        paths.push_back(std::string(TiledName) + '/' + std::string(file));
    // The views point into paths, so they are taken only once it is complete: a later push_back
    // could move the strings and leave the views dangling.
    const std::vector<std::string_view> names(paths.begin(), paths.end());
    return ownOrInstalled(folder, names, InstallPlaces::DataFromBin) + '/' + TiledName;
}

} // namespace ProgramFiles
