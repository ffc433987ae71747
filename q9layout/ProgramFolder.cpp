// SPDX-License-Identifier: MIT
#include "ProgramFolder.h"

#include <climits>
#include <unistd.h>

std::string programFolder()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return std::string();
    std::string folder(self, static_cast<std::size_t>(length));
    folder.erase(folder.rfind('/'));
    return folder;
}
