#pragma once

#include <cstdint>
#include <string>

// Number of tiles in a layout: 64 rows of 64 tiles, one byte each.
constexpr int LayoutSize = 4096;

// The layout store: one for the whole process, every code 0 at start.
// Tile i is row i / 64, column i % 64.
extern std::uint8_t Layout[LayoutSize];

// Fills Layout from the first bytes of the file at path, at most 4096 of them.
// Never creates the file and reports nothing: a file that cannot be opened
// leaves the store untouched, a short one or a read error leaves the tiles
// after the last byte read as they were. The file is closed on return.
void ReadLayoutFile(const std::string &path);

// Writes the 4096 codes of Layout to the file at path, creating it if needed.
// Returns true only when every byte reached the disk and the file is in place.
// The old content is replaced in one step, so a failure (or a crash) leaves
// the target exactly as it was and no temporary file behind.
bool WriteLayoutFile(const std::string &path);
