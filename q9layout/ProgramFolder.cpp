// SPDX-License-Identifier: MIT
#include "ProgramFolder.h"

#include <climits>
#include <unistd.h>

// Asks Linux for the running program through /proc/self/exe; programFolder cuts off the last slash
// and the name, and passes an empty path through.
std::string programPath()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    return std::string(self, static_cast<std::size_t>(length));
}

std::string programFolder()
{
    std::string folder = programPath();
    if (!folder.empty())
        folder.erase(folder.rfind('/'));
    return folder;
}
