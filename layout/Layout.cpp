// SPDX-License-Identifier: MIT
#include "layout/Layout.h"

LayoutBytes Layout = {};

void ReadLayoutFile(const std::string &path)
{
    readLayout(path, Layout);
}

bool WriteLayoutFile(const std::string &path, SaveResult *result)
{
    // After a short read, tiles past the file's end are saved too, with whatever they held before.
    const SaveResult saved = saveLayout(path, Layout);
    if (result)
        *result = saved;
    return saved.ok();
}
