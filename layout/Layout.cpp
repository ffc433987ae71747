#include "Layout.h"

LayoutBytes Layout = {};

void ReadLayoutFile(const std::string &path)
{
    readLayout(path, Layout);
}

bool WriteLayoutFile(const std::string &path)
{
    return saveLayout(path, Layout).ok();
}
