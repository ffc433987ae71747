// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where a program finds its own files. Its own folder comes first, as in the
// build tree or a copy with its files beside it; only where that folder holds
// none of them does the program take the place that an install gives them
// (the pictures in share/q9editor, the renderer in libexec/q9editor), found
// from the program's folder, so that every prefix works.
namespace ProgramFiles {

// The folder in which a program is installed.
enum class Installed {
    WithCommands, // q9editor and q9layout, in bin
    WithHelpers,  // q9layout-render, in libexec/q9editor
};

// This program's real file, links resolved; its bytes as the file system has
// them, which need not be text in any encoding. Empty, with errno set, when
// the system cannot say.
std::string programPath();

// The folder of programPath(), without a separator at its end; empty, with
// errno set, when the system cannot say.
std::string programFolder();

// The one rule: folder itself when it holds any of names (of whatever kind,
// a dangling link too), else folder followed by the relative path installed,
// without its ".." steps. folder has its links resolved, so that dropping a
// step with the ".." after it names the same folder.
std::string ownOrInstalled(const std::string &folder, const std::vector<std::string_view> &names,
                           std::string_view installed);

// The folder of the tile pictures for a program in folder.
std::string pictureFolder(const std::string &folder, Installed where);

// The renderer that the q9layout in folder hands "render" to.
std::string renderProgram(const std::string &folder);

// The folder that holds Tiled's extension files (their names in files) for
// the q9layout in folder.
std::string tiledFolder(const std::string &folder, const std::vector<std::string_view> &files);

} // namespace ProgramFiles
