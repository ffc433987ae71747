// SPDX-License-Identifier: MIT
#pragma once

#include "layout/LayoutFile.h"

#include <string>

// The layout store: one for the whole process, every code 0 at start.
// Tile i is row i / 64, column i % 64.
extern LayoutBytes Layout;

// Fills Layout from the first bytes of the file at path, at most 4096 of them.
// Never creates the file and reports nothing: a file that cannot be opened
// leaves the store untouched, a short one or a read error leaves the tiles
// after the last byte read as they were. The file is closed on return.
void ReadLayoutFile(const std::string &path);

// Writes the 4096 codes of Layout to the file at path, as saveLayout does.
// Returns true only when this save's bytes reached the disk and are in place;
// result, when given, gets what the save did and why it failed.
bool WriteLayoutFile(const std::string &path, SaveResult *result = nullptr);
