// SPDX-License-Identifier: MIT
// Saves a layout to the file named on its command line again and again,
// version A and version B in turn, until it is killed. It writes 'r'
// before the first save and a version's letter after each save that reported
// success, so that its parent knows which saves were complete.
//
// Given a count and a version letter as well (q9_save_loop FILE 2000 a), it
// saves that version that many times, writes its letter after each save that
// reported success, and ends at the first one that did not, saying why.
// With "again" after them, a save that gave up because the name kept
// changing under it is tried again, as its message asks the user to, and
// marked with a 't'.

#include "tests/faults/KnownContent.h"

#include "fileservice/SaveRoute.h"
#include "layout/LayoutFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int saveTimes(const char *path, long count, char letter, bool again)
{
    const auto bytes = versionBytes(letter == 'a' ? Version::A : Version::B);
    for (long i = 0; i < count; ++i) {
        const SaveResult result = saveLayout(path, bytes);
        if (again && result.error == EAGAIN && result.why == NameKeptChanging) {
            if (::write(STDOUT_FILENO, "t", 1) != 1)
                return 65;
            --i;
            continue;
        }
        if (!result.ok()) {
            std::fprintf(stderr, "save %ld of %s failed: %s\n", i + 1, path,
                         result.reason().c_str());
            return 66;
        }
        if (::write(STDOUT_FILENO, &letter, 1) != 1)
            return 65;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool again = argc == 5 && std::strcmp(argv[4], "again") == 0;
    if ((argc == 4 || again) && (std::strcmp(argv[3], "a") == 0 || std::strcmp(argv[3], "b") == 0))
        return saveTimes(argv[1], std::atol(argv[2]), argv[3][0], again);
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
