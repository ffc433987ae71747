// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// Number of tiles in a layout: 64 rows of 64 tiles, one byte each.
constexpr int LayoutSize = 4096;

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
// the file is never created and is closed on return. It never waits: a pipe,
// socket or terminal gives the bytes it holds at that moment, like a file
// that ends there.
ReadResult readLayout(const std::string &path, LayoutBytes &bytes);

// What saving a layout file did.
struct SaveResult
{
    // errno of the step that failed, 0 when the file holds the new layout.
    int error = 0;
    // Words of the save's own for a failure that the system's words for
    // error would not explain, or null.
    const char *why = nullptr;

    bool ok() const { return error == 0; }
    // why, or else the system's words for error.
    std::string reason() const;
};

// Puts bytes in the file at path, creating it if needed, and succeeds only
// when this save's bytes are in place and on the disk. Links at the end of
// path are followed as the kernel's protected-symlinks rule allows.
// An existing file is replaced in one step by a file of this save's own when
// the new one can carry all the old one does (owner, group, mode, access list,
// extended attributes, inode flags, project ID), the file has one link and
// its folder may be written and have names taken away; a failure or a crash
// then leaves the old file as it was. Otherwise, or when no such file can be
// made for want of inodes or room, the file is written in place: its 4096
// bytes reserved, one write of the layout at offset 0, a truncate to its size
// and an fsync. A file that nobody may write, an append-only one, a deleted
// file or a pipe named through /proc, and a save that a file-size limit would
// cut short are refused. When another save replaces the file under this one, it looks
// again for about 1.3 s; then EAGAIN, with why saying so. No file of another
// save is ever touched.
SaveResult saveLayout(const std::string &path, const LayoutBytes &bytes);
