// SPDX-License-Identifier: MIT
#pragma once

#include "layout/LayoutFile.h"

#include <cstdint>
#include <string>
#include <vector>

// A three-way merge of layouts, tile by tile: each tile is on its own, so a
// merge is exact wherever the two sides changed different tiles.

// A tile that both sides changed, each to a code of its own.
struct TileConflict
{
    int tile = 0;
    std::uint8_t base = 0;
    std::uint8_t ours = 0;
    std::uint8_t theirs = 0;
};

struct LayoutMergeResult
{
    LayoutBytes merged{};
    // In tile order; the merged layout holds ours at each.
    std::vector<TileConflict> conflicts;
};

// A tile that only one side changed takes that side's code; one that both
// changed to the same code takes it; one that both changed differently is a
// conflict and keeps ours.
LayoutMergeResult mergeLayouts(const LayoutBytes &base, const LayoutBytes &ours,
                               const LayoutBytes &theirs);

// "tile 100 (column 36, row 1): base 37 (25 - Bumper), ours 0 (0 - Empty
// Tile), theirs 58 (3A - Ring)", without a line end.
std::string conflictText(const TileConflict &conflict);
