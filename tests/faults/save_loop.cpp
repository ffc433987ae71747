// Saves a layout to the file named on its command line again and again,
// version A and version B in turn, until it is killed. It writes 'r'
// before the first save and a version's letter after each save that reported
// success, so that its parent knows which saves were complete.

#include "KnownContent.h"

#include <LayoutFile.h>

#include <cstring>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 64;
    const auto a = versionBytes(Version::A);
    const auto b = versionBytes(Version::B);
    if (::write(STDOUT_FILENO, "r", 1) != 1)
        return 65;
    for (;;) {
        if (!saveLayout(argv[1], a).ok())
            return 66;
        if (::write(STDOUT_FILENO, "a", 1) != 1)
            return 65;
        if (!saveLayout(argv[1], b).ok())
            return 66;
        if (::write(STDOUT_FILENO, "b", 1) != 1)
            return 65;
    }
}
