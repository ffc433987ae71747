// SPDX-License-Identifier: MIT
#pragma once

#include "catalogue/LayoutGeometry.h"
#include "fileservice/FileWrite.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

// Number of tiles in a layout, and so of bytes in its file: one for each
// tile of the geometry.
constexpr int LayoutSize = LayoutGeometry::TileCount;
// The file format is the one of every layout ever saved: it cannot follow a
// change of the geometry.
static_assert(LayoutSize == 4096, "a layout file holds 4096 bytes, one a tile");
static_assert(LayoutGeometry::CodeCount == std::numeric_limits<std::uint8_t>::max() + 1,
              "a tile's byte holds every object code");

// A whole layout: tile i is row i / 64, column i % 64, one object code each.
// The file format is this array, byte for byte, with nothing around it.
using LayoutBytes = std::array<std::uint8_t, LayoutSize>;

// What reading a layout file found.
struct ReadResult
{
    // Whether the file could be opened for reading; error says why not.
    bool opened = false;
    // How many of the layout's bytes came from the file, from tile 0 on.
    std::size_t bytesRead = 0;
    // Whether the file holds more than a layout's bytes; they are not read.
    bool longer = false;
    // errno of a failed open or read, 0 when there was none.
    int error = 0;

    // A file that is exactly one layout long, read without an error.
    bool exact() const { return opened && error == 0 && bytesRead == LayoutSize && !longer; }
};

// Fills the first tiles of bytes with the first bytes of the file at path, at
// most LayoutSize of them. Tiles after the last byte read keep what they held;
// the file is never created and is closed on return. A regular file is read
// as any program reads it, a lease on it broken and waited for; nothing else
// is waited for: a pipe, named pipe or terminal gives the bytes it holds at
// that moment, like a file that ends there, and a socket cannot be opened.
ReadResult readLayout(const std::string &path, LayoutBytes &bytes);

// The same read from fd, open already: its first bytes, from where it stands,
// and one more to tell a longer file; a read that would wait ends it.
ReadResult readLayoutFrom(int fd, LayoutBytes &bytes);

// What saving a layout file did.
using SaveResult = WriteResult;

// Puts bytes in the file at path with writeFile, the one way our programs
// write a file, and succeeds only when this save's bytes are in place and on
// the disk: replaced in one step by a file of the save's own where the new
// one can carry all the old one does, else written in place; refused for a
// file that nobody may write, a link that the protected-symlinks rule would
// not follow, and what is not a regular file.
SaveResult saveLayout(const std::string &path, const LayoutBytes &bytes);
