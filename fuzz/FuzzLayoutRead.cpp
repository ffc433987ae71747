// SPDX-License-Identifier: MIT
// The layout read: any file, of any length, read as the editor reads it.
// Its text form then builds the same layout again, and a layout differs from
// itself nowhere.

#include "layout/LayoutFile.h"
#include "q9layout/LayoutComparison.h"
#include "q9layout/LayoutText.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// The input as a file: one memory file for the whole run, named by its
// descriptor's path, opened afresh by each read.
int memoryFile()
{
    static const int fd = memfd_create("layout", MFD_CLOEXEC);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int fd = memoryFile();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
        (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)))
        broken("the input could not be written to a memory file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    // Tiles after the last byte read keep what they held.
    LayoutBytes bytes;
    bytes.fill(0xA5);
    const ReadResult read = readLayout(path, bytes);
    const std::size_t expected = size < LayoutBytes().size() ? size : LayoutBytes().size();
    if (!read.opened || read.error != 0)
        broken("a plain file could not be read");
    if (read.bytesRead != expected || read.longer != (size > expected) ||
        read.exact() != (size == expected && size == LayoutBytes().size()))
        broken("the read told a wrong length");
    if (std::memcmp(bytes.data(), data, expected) != 0)
        broken("the tiles read are not the file's bytes");
    for (std::size_t tile = expected; tile < bytes.size(); ++tile) {
        if (bytes[tile] != 0xA5)
            broken("a tile after the file's end was changed");
    }

    // build(text(L)) == L.
    const ParsedLayout rebuilt = parseLayoutText(layoutText(bytes));
    if (!rebuilt.ok || rebuilt.bytes != bytes)
        broken("the text form does not build the layout again");
    // diff A A is silent; diff A B names every tile that differs, once.
    if (!changedTiles(bytes, bytes).empty())
        broken("a layout differs from itself");
    LayoutBytes empty{};
    std::size_t nonZero = 0;
    for (const std::uint8_t code : bytes)
        nonZero += code != 0;
    const std::vector<TileChange> changes = changedTiles(empty, bytes);
    if (changes.size() != nonZero)
        broken("diff against an empty layout misses or repeats tiles");
    for (const TileChange &change : changes) {
        if (change.from != 0 || change.to != bytes[change.tile])
            broken("diff names a wrong code");
    }
    // stats counts every tile once.
    int counted = 0;
    for (const int count : codeCounts(bytes))
        counted += count;
    if (counted != LayoutSize)
        broken("stats does not count 4096 tiles");
    return 0;
}
